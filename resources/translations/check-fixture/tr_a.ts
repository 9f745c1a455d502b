<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>Panel</name>
    <message><source>初始</source><translation>First</translation></message>
    <message><source>稍后</source><translation>Later</translation></message>
    <message><source>标题</source><translation>Title</translation></message>
</context>
<context>
    <name>Dock</name>
    <message><source>周期%1秒</source><translation>Cycle %1 s</translation></message>
</context>
</TS>
