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
</TS>
