-- Factory parameter database: turned into paraGroup/default/PARAM.db by the build.
-- Every value is a list of decimal integers in the fixed element order of its key.
CREATE TABLE sysparam(name VARCHAR(64), value VARCHAR(1024));
INSERT INTO sysparam VALUES('trigInDelay', '5 10 10 10 10 10 10 10');
INSERT INTO sysparam VALUES('exposeTime', '30 30 30 30');
INSERT INTO sysparam VALUES('adjustPlus', '32 32 32 32');
INSERT INTO sysparam VALUES('numFailDetect', '0 0 0 0 0 0 0 0');
INSERT INTO sysparam VALUES('numAllDetect', '70 70 70 70 70 70 70 70');
INSERT INTO sysparam VALUES('isPswUsed', '0');
INSERT INTO sysparam VALUES('password', '');
-- semiAuto prodDetect moldSync motionCorrection stopClampOnStop preCut moldRecheck maxOk reserved
INSERT INTO sysparam VALUES('system1', '0 1 0 -1 0 0 1 50 0');
-- cutEjWhenClamp maxTempl minSpot maxNg ejPulse clampPulse ejPulseOnProdNg cutClampAfterMoldOk
-- noEjSignalInProd pswNoDetect pswAddTempl reserved language out4 offset screenOff camSpeed I-Time
INSERT INTO sysparam VALUES('system2', '0 10 3 100 0 0 0 0 0 0 0 0 1 0 50 0 12 60');
-- in4 doorClears amplify defect spot ignore manualLocate showAll autoLogout reserved1 doorTriggers
INSERT INTO sysparam VALUES('system3', '0 0 1 1 0 1 0 0 300 0 0');
INSERT INTO sysparam VALUES('system4', '0 3 100');
INSERT INTO sysparam VALUES('sharp', '0 0 0 0');
INSERT INTO sysparam VALUES('contrast', '50 50 50 50');
INSERT INTO sysparam VALUES('system5', '30 30 32 32 0 0 50 50 0 0 0 0 0');
-- cameras 6,7; debounce useStatistics reserved2 pswStopDetect
INSERT INTO sysparam VALUES('system6', '30 30 32 32 0 0 50 50 2 1 0 0');
-- ioPort r gray manualSnap out1 out2 out3 noLens out4 factory ngImage reserved3 realtimeRoi r
-- out5 alarmDuration r r r whiteNumber
INSERT INTO sysparam VALUES('system7', '0 0 0 0 1 1 1 0 1 0 0 0 1 0 1 30 0 0 0 0');
INSERT INTO sysparam VALUES('system8', '2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 0');
INSERT INTO sysparam VALUES('system9', '0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0');
INSERT INTO sysparam VALUES('system10', '0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 1 1 1');
INSERT INTO sysparam VALUES('system11', '0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 1 1 1');
-- angleCorr firstDelay secondDelay reservedB x6 separateSignals tempAlarmNoStop tempInterval colour x8
INSERT INTO sysparam VALUES('system12', '0 0 0 0 0 0 0 0 0 0 0 30 0 0 0 0 0 0 0 0');
INSERT INTO sysparam VALUES('mirror', '0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0');
INSERT INTO sysparam VALUES('enable', '1 1 1 1 1 1 1 1');
INSERT INTO sysparam VALUES('serialNB0', '0');
INSERT INTO sysparam VALUES('serialNB1', '0');
INSERT INTO sysparam VALUES('serialNB2', '0');
INSERT INTO sysparam VALUES('serialNB3', '0');
INSERT INTO sysparam VALUES('serialNB4', '0');
INSERT INTO sysparam VALUES('serialNB5', '0');
INSERT INTO sysparam VALUES('serialNB6', '0');
INSERT INTO sysparam VALUES('serialNB7', '0');

-- Detection sets: one table per camera, every step empty. A row value is "roiCount" followed by
-- the step's eight reserved values; region rows "ROI<step>-<k>" are written when a set is saved.
CREATE TABLE cammer0(name VARCHAR(64), value VARCHAR(1024));
INSERT INTO cammer0 VALUES('detect0', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer0 VALUES('detect1', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer0 VALUES('detect2', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer0 VALUES('detect3', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer0 VALUES('detect4', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer0 VALUES('detect5', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer0 VALUES('detect6', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer0 VALUES('detect7', '0 0 0 0 0 0 0 0 0');
CREATE TABLE cammer1(name VARCHAR(64), value VARCHAR(1024));
INSERT INTO cammer1 VALUES('detect0', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer1 VALUES('detect1', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer1 VALUES('detect2', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer1 VALUES('detect3', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer1 VALUES('detect4', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer1 VALUES('detect5', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer1 VALUES('detect6', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer1 VALUES('detect7', '0 0 0 0 0 0 0 0 0');
CREATE TABLE cammer2(name VARCHAR(64), value VARCHAR(1024));
INSERT INTO cammer2 VALUES('detect0', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer2 VALUES('detect1', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer2 VALUES('detect2', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer2 VALUES('detect3', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer2 VALUES('detect4', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer2 VALUES('detect5', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer2 VALUES('detect6', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer2 VALUES('detect7', '0 0 0 0 0 0 0 0 0');
CREATE TABLE cammer3(name VARCHAR(64), value VARCHAR(1024));
INSERT INTO cammer3 VALUES('detect0', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer3 VALUES('detect1', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer3 VALUES('detect2', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer3 VALUES('detect3', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer3 VALUES('detect4', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer3 VALUES('detect5', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer3 VALUES('detect6', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer3 VALUES('detect7', '0 0 0 0 0 0 0 0 0');
CREATE TABLE cammer4(name VARCHAR(64), value VARCHAR(1024));
INSERT INTO cammer4 VALUES('detect0', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer4 VALUES('detect1', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer4 VALUES('detect2', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer4 VALUES('detect3', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer4 VALUES('detect4', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer4 VALUES('detect5', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer4 VALUES('detect6', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer4 VALUES('detect7', '0 0 0 0 0 0 0 0 0');
CREATE TABLE cammer5(name VARCHAR(64), value VARCHAR(1024));
INSERT INTO cammer5 VALUES('detect0', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer5 VALUES('detect1', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer5 VALUES('detect2', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer5 VALUES('detect3', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer5 VALUES('detect4', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer5 VALUES('detect5', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer5 VALUES('detect6', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer5 VALUES('detect7', '0 0 0 0 0 0 0 0 0');
CREATE TABLE cammer6(name VARCHAR(64), value VARCHAR(1024));
INSERT INTO cammer6 VALUES('detect0', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer6 VALUES('detect1', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer6 VALUES('detect2', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer6 VALUES('detect3', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer6 VALUES('detect4', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer6 VALUES('detect5', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer6 VALUES('detect6', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer6 VALUES('detect7', '0 0 0 0 0 0 0 0 0');
CREATE TABLE cammer7(name VARCHAR(64), value VARCHAR(1024));
INSERT INTO cammer7 VALUES('detect0', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer7 VALUES('detect1', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer7 VALUES('detect2', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer7 VALUES('detect3', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer7 VALUES('detect4', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer7 VALUES('detect5', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer7 VALUES('detect6', '0 0 0 0 0 0 0 0 0');
INSERT INTO cammer7 VALUES('detect7', '0 0 0 0 0 0 0 0 0');
