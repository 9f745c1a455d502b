<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>MoJuWizard</name>
    <message>
        <source>系统正在初始化，请稍后......</source>
        <translation>The system is initializing, please wait......</translation>
    </message>
    <message>
        <source>手动设置开始检测</source>
        <translation>Detection started manually</translation>
    </message>
    <message>
        <source>手动设置停止检测</source>
        <translation>Detection stopped manually</translation>
    </message>
    <message>
        <source>确定要停止检测吗？</source>
        <translation>Be sure to stop the detection?</translation>
    </message>
    <message>
        <source>警告：成品检测没有启用！</source>
        <translation>Warning: product detection is not enabled!</translation>
    </message>
</context>
<context>
    <name>CameraStation</name>
    <message>
        <source>相机%1，重连成功</source>
        <translation>Camera %1 reconnected</translation>
    </message>
</context>
<context>
    <name>CameraWgt_DataWidget_Title</name>
    <message>
        <source>取样中</source>
        <translation>Sampling</translation>
    </message>
    <message>
        <source>停止中</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>检测中</source>
        <translation>Detecting</translation>
    </message>
    <message>
        <source>检测完</source>
        <translation>Detected</translation>
    </message>
    <message>
        <source>等待中</source>
        <translation>Waiting</translation>
    </message>
    <message>
        <source>成品</source>
        <translation>Product</translation>
    </message>
    <message>
        <source>模腔</source>
        <translation>Mould</translation>
    </message>
    <message>
        <source>左成品</source>
        <translation>L-Product</translation>
    </message>
    <message>
        <source>左模腔</source>
        <translation>L-Mould</translation>
    </message>
    <message>
        <source>右成品</source>
        <translation>R-Product</translation>
    </message>
    <message>
        <source>右模腔</source>
        <translation>R-Mould</translation>
    </message>
    <message>
        <source>%1号相机 %2 %3</source>
        <translation>Camera %1 %2 %3</translation>
    </message>
    <message>
        <source>帧率 </source>
        <translation>FPS </translation>
    </message>
    <message>
        <source>NG数 </source>
        <translation>NG </translation>
    </message>
    <message>
        <source>总数 </source>
        <translation>Total </translation>
    </message>
</context>
<context>
    <name>DottomDockWidget</name>
    <message>
        <source>周期%1秒</source>
        <translation>Cycle %1s</translation>
    </message>
    <message>
        <source>停止检测</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>开始检测</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>重新取样</source>
        <translation>Resample</translation>
    </message>
</context>
<context>
    <name>CameraReportForm_Model</name>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>检测工具</source>
        <translation>Tool</translation>
    </message>
    <message>
        <source>下限</source>
        <translation>Lower</translation>
    </message>
    <message>
        <source>上限</source>
        <translation>Upper</translation>
    </message>
    <message>
        <source>检测值</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
</context>
</TS>
