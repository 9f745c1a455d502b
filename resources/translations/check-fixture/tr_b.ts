<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="zh_CN">
<context>
    <name>Panel</name>
    <message><source>初始</source><translation>最初</translation></message>
    <message><source>稍后</source><translation type="unfinished">後で</translation></message>
    <message><source>标题</source><translation>タイトル</translation></message>
</context>
<context>
    <name>Dock</name>
    <message><source>周期%1秒</source><translation>周期秒</translation></message>
</context>
<context>
    <name>Other</name>
    <message><source>初始</source><translation>別</translation></message>
</context>
</TS>
