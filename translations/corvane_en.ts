<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>corvane::AppDelegate</name>
    <message numerus="yes">
        <source>Open %n viewer windows?</source>
        <translation>
            <numerusform>Open %n viewer window?</numerusform>
            <numerusform>Open %n viewer windows?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Another program asked to show %n files, each in a window of its own.</source>
        <translation>
            <numerusform>Another program asked to show %n file in a window of its own.</numerusform>
            <numerusform>Another program asked to show %n files, each in a window of its own.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Open %n Windows</source>
        <translation>
            <numerusform>Open %n Window</numerusform>
            <numerusform>Open %n Windows</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>corvane::CorvaneMainViewController</name>
    <message numerus="yes">
        <source>Remove %n Files</source>
        <translation>
            <numerusform>Remove %n File</numerusform>
            <numerusform>Remove %n Files</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>corvane::DifferencesModel</name>
    <message numerus="yes">
        <source>%n changed</source>
        <translation>
            <numerusform>%n changed</numerusform>
            <numerusform>%n changed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n added</source>
        <translation>
            <numerusform>%n added</numerusform>
            <numerusform>%n added</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n removed</source>
        <translation>
            <numerusform>%n removed</numerusform>
            <numerusform>%n removed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>(%n array(s) compared position by position: too different to align.)</source>
        <translation>
            <numerusform>(%n array compared position by position: too different to align.)</numerusform>
            <numerusform>(%n arrays compared position by position: too different to align.)</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>corvane::DropCountBadge</name>
    <message numerus="yes">
        <source>Add %n file(s)</source>
        <translation>
            <numerusform>Add %n file</numerusform>
            <numerusform>Add %n files</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n not a property list or CSV file</source>
        <translation>
            <numerusform>%n not a property list or CSV file</numerusform>
            <numerusform>%n not property lists or CSV files</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>corvane::PlistOutlineModel</name>
    <message numerus="yes">
        <source>%1 (%Ln byte(s))</source>
        <translation>
            <numerusform>%1 (%Ln byte)</numerusform>
            <numerusform>%1 (%Ln bytes)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln item(s)</source>
        <translation>
            <numerusform>%Ln item</numerusform>
            <numerusform>%Ln items</numerusform>
        </translation>
    </message>
</context>
</TS>
