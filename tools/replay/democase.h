#pragma once

#include <QString>

// Writes a demo working directory for replay: the factory PARAM.db with camera 0 set up
// (step 1: a defect region with three clean templates, a spot region for an insert, a
// white-count region and an ignore area), and images under DIR/images: clean and faulty
// captures. factoryDir holds the factory PARAM.db and SN.db. Returns an error text or "".
QString writeDemoCase(const QString &dir, const QString &factoryDir);
