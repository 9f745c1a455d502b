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
        <source>相机%1，重连成功</source>
        <translation>Camera %1 reconnected</translation>
    </message>
</context>
</TS>
