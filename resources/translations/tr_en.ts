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
    <message>
        <source>相机%1</source>
        <translation>Camera %1</translation>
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
<context>
    <name>Main_MenuBtnWidget</name>
    <message>
        <source>系统参数</source>
        <translation>System
Param</translation>
    </message>
    <message>
        <source>区域设置</source>
        <translation>Area
Settings</translation>
    </message>
    <message>
        <source>生产统计</source>
        <translation>Statistics</translation>
    </message>
    <message>
        <source>温度波形图</source>
        <translation>Temperature
waveform</translation>
    </message>
    <message>
        <source>模腔手动抓拍</source>
        <translation>Mould
snapshot</translation>
    </message>
    <message>
        <source>成品手动抓拍</source>
        <translation>Product
snapshot</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
</context>
<context>
    <name>MenuBtnWidget</name>
    <message>
        <source>系统参数页面尚未提供。</source>
        <translation>The system settings pages are not available yet.</translation>
    </message>
    <message>
        <source>区域设置页面尚未提供。</source>
        <translation>The area settings page is not available yet.</translation>
    </message>
    <message>
        <source>生产统计页面尚未提供。</source>
        <translation>The production statistics page is not available yet.</translation>
    </message>
    <message>
        <source>温度波形图页面尚未提供。</source>
        <translation>The temperature chart page is not available yet.</translation>
    </message>
</context>
<context>
    <name>NotYetPage</name>
    <message>
        <source>返回</source>
        <translation>Back</translation>
    </message>
</context>
<context>
    <name>HelpPage</name>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>底部的按钮</source>
        <translation>Buttons at the bottom</translation>
    </message>
    <message>
        <source>“重新取样”：删除全部模板，在接下来的开模中重新取样；需要时先输入密码，再确认。取样完成后打开区域设置。</source>
        <translation>"Resample": deletes all templates and samples them again in the next mould openings; enter the password when asked, then confirm. When sampling is done, the area settings open.</translation>
    </message>
    <message>
        <source>“开始检测”（蓝色）：检测已停止，按下开始检测。“停止检测”（红色）：正在检测，按下停止检测。</source>
        <translation>"Start" (blue): detection is stopped; press to start it. "Stop" (red): detection is running; press to stop it.</translation>
    </message>
    <message>
        <source>底部中间是时钟和上一个周期的时间（秒）。</source>
        <translation>In the middle of the bottom bar: the clock and the time of the last cycle (seconds).</translation>
    </message>
    <message>
        <source>右侧的菜单</source>
        <translation>Menu at the right</translation>
    </message>
    <message>
        <source>“系统参数”：系统设置（需要时输入密码）。</source>
        <translation>"System Param": the system settings (password when asked).</translation>
    </message>
    <message>
        <source>“区域设置”：在相机图像上画检测区域，选择检测方法（需要时输入密码）。</source>
        <translation>"Area Settings": draw the detection areas on the camera picture and choose how each is checked (password when asked).</translation>
    </message>
    <message>
        <source>“生产统计”：各相机的总数和NG数。“温度波形图”：热像相机的温度曲线。</source>
        <translation>"Statistics": total and NG counts of each camera. "Temperature waveform": the temperature curves of thermal cameras.</translation>
    </message>
    <message>
        <source>“模腔手动抓拍”/“成品手动抓拍”：不等机器信号，立即拍照并检测模腔或成品。</source>
        <translation>"Mould snapshot" / "Product snapshot": take a picture now and check the cavity or the product, without waiting for the machine's signal.</translation>
    </message>
    <message>
        <source>“帮助”：打开本页。</source>
        <translation>"Help": opens this page.</translation>
    </message>
    <message>
        <source>信号灯</source>
        <translation>Lamps</translation>
    </message>
    <message>
        <source>左边一组是输入灯（机器的信号：开模、安全门、顶针等），右边一组是输出灯（输出1：切断合模，输出2：切断顶针，输出3：报警）。灯下面是信号的名称。</source>
        <translation>The left group are the inputs (signals of the machine: mould open, safety door, ejector and so on), the right group the outputs (output 1: clamping cut, output 2: ejector cut, output 3: alarm). The name of each signal is below its lamp.</translation>
    </message>
    <message>
        <source>绿灯：该点电平为1。红灯：电平为0。输出灯显示实际电平，所以初始状态为1的输出在关闭时也亮绿灯。</source>
        <translation>Green: the signal's level is 1. Red: its level is 0. Output lamps show the real level, so an output whose initial state is 1 is green while it is off.</translation>
    </message>
    <message>
        <source>顶部的横幅</source>
        <translation>Banner at the top</translation>
    </message>
    <message>
        <source>绿色：与机器连接正常。</source>
        <translation>Green: the link to the machine is normal.</translation>
    </message>
    <message>
        <source>橙色：合模保持切断，等待下一次模腔检测OK。</source>
        <translation>Orange: clamping stays cut until the next mould detection is OK.</translation>
    </message>
    <message>
        <source>红色：NG报警或故障（IO板无应答、相机断开、记录无法写入等）。此时合模被切断。</source>
        <translation>Red: an NG alarm or a fault (IO board not answering, camera lost, records not written, ...). Clamping is cut.</translation>
    </message>
    <message>
        <source>NG报警的处理</source>
        <translation>Clearing an NG alarm</translation>
    </message>
    <message>
        <source>检测到NG时机器停止：合模被切断，报警输出打开，屏幕显示报警的相机和红框标出的NG区域。先到模具处检查，取出残留的产品或异物。</source>
        <translation>On an NG the machine stops: clamping is cut, the alarm output is on, and the screen shows the alarm camera with the NG areas framed in red. First check the mould and remove any part or foreign object left in it.</translation>
    </message>
    <message>
        <source>1. 打开并关上安全门：重新检测。结果OK时报警解除，机器继续生产。</source>
        <translation>1. Open and close the safety door: the step is detected again. When it is OK the alarm ends and the machine goes on.</translation>
    </message>
    <message>
        <source>2. “不检测”：这一模不检测当前相机（显示全部相机时为所有相机），输入密码并确认后重新检测。</source>
        <translation>2. "Don't Detect": this mould is not checked by the shown camera (by all cameras when all are shown); enter the password, confirm, and the step is detected again.</translation>
    </message>
    <message>
        <source>3. “添加为模板”：误报时把这张NG图片加入模板，输入密码并确认后重新检测。请先切换到报警的相机。</source>
        <translation>3. "Add As Temp": for a false alarm, the NG picture becomes a template; enter the password, confirm, and the step is detected again. Show the alarm camera first.</translation>
    </message>
    <message>
        <source>设置了“开安全门解除报警”时，“不检测”和“添加为模板”要先开过安全门。有疑问时不要解除报警。</source>
        <translation>With "Open the safety door to lift the alarm" set, open the safety door before "Don't Detect" or "Add As Temp". When in doubt, do not clear the alarm.</translation>
    </message>
    <message>
        <source>停止和开始检测</source>
        <translation>Stopping and starting detection</translation>
    </message>
    <message>
        <source>按底部右边的大按钮。停止前会询问“确定要停止检测吗？”，按“是”。</source>
        <translation>Press the big button at the bottom right. Before stopping, the monitor asks "Be sure to stop the detection?": press "Yes".</translation>
    </message>
    <message>
        <source>设有密码保护时先出现密码框：用屏幕键盘输入密码，按确定。密码错误会再次询问；按取消则检测继续进行。</source>
        <translation>With password protection the password box comes first: type the password on the screen keypad and press OK. A wrong password is asked again; Cancel keeps detection running.</translation>
    </message>
    <message>
        <source>停止检测后机器不再受监视。生产时请保持检测。</source>
        <translation>While detection is stopped the machine is not watched. Keep detection running during production.</translation>
    </message>
    <message>
        <source>记录在哪里</source>
        <translation>Where the records are</translation>
    </message>
    <message>
        <source>NG和OK图片：程序目录的 alarmimage 文件夹，按相机和检测步骤分为 NG 和 OK。</source>
        <translation>NG and OK pictures: the alarmimage folder of the program directory, by camera and detection step, in NG and OK.</translation>
    </message>
    <message>
        <source>生产数量：菜单“生产统计”，保存在 ResStatistics 文件夹。</source>
        <translation>Production counts: the menu's "Statistics", kept in the ResStatistics folder.</translation>
    </message>
    <message>
        <source>操作记录（何时做了什么）：程序目录的 RECORD.db。日志：cnt_net/workspace/LOG。</source>
        <translation>Operation record (what was done when): RECORD.db in the program directory. Logs: cnt_net/workspace/LOG.</translation>
    </message>
    <message>
        <source>在系统参数中可以把记录导出到U盘。</source>
        <translation>The records can be exported to a USB disk from the system settings.</translation>
    </message>
</context>
<context>
    <name>CameraWgt_DataWidget</name>
    <message>
        <source>此相机未启用！</source>
        <translation>This camera is not enabled!</translation>
    </message>
</context>
<context>
    <name>CameraWgt_DataWidget_Title_Normal</name>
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
    <name>CameraWgt_DataWidget_Title_SetROI</name>
    <message>
        <source>图片信息</source>
        <translation>Picture info</translation>
    </message>
</context>
<context>
    <name>MultipleBtnGroup</name>
    <message>
        <source>所有相机</source>
        <translation>All cameras</translation>
    </message>
    <message>
        <source>相机%1</source>
        <translation>Camera %1</translation>
    </message>
</context>
<context>
    <name>NgActionsPage</name>
    <message>
        <source>NG报警</source>
        <translation>NG alarm</translation>
    </message>
    <message>
        <source>重新检测</source>
        <translation>Re-detect</translation>
    </message>
    <message>
        <source>不检测</source>
        <translation>Don't Detect</translation>
    </message>
    <message>
        <source>添加模板</source>
        <translation>Add As Temp</translation>
    </message>
    <message>
        <source>开关安全门重新检测；
先点相机图像选择报警相机，
再点“不检测”或“添加模板”。</source>
        <translation>Open and close the safety door to re-detect;
tap a camera picture to choose the NG camera,
then "Don't Detect" or "Add As Temp".</translation>
    </message>
</context>
<context>
    <name>ImagePickForm_Source</name>
    <message>
        <source>·图片类型</source>
        <translation>·Pictures</translation>
    </message>
    <message>
        <source>·相机</source>
        <translation>·Camera</translation>
    </message>
    <message>
        <source>·检测类型</source>
        <translation>·Detection</translation>
    </message>
    <message>
        <source>模板</source>
        <translation>Templates</translation>
    </message>
    <message>
        <source>实时画面</source>
        <translation>Live</translation>
    </message>
    <message>
        <source>最近NG</source>
        <translation>Latest NG</translation>
    </message>
    <message>
        <source>OK记录</source>
        <translation>OK record</translation>
    </message>
    <message>
        <source>NG记录</source>
        <translation>NG record</translation>
    </message>
    <message>
        <source>%1号相机</source>
        <translation>Camera %1</translation>
    </message>
    <message>
        <source>全部相机</source>
        <translation>All cameras</translation>
    </message>
    <message>
        <source>左成品</source>
        <translation>Left product</translation>
    </message>
    <message>
        <source>左模腔</source>
        <translation>Left mould</translation>
    </message>
    <message>
        <source>右成品</source>
        <translation>Right product</translation>
    </message>
    <message>
        <source>右模腔</source>
        <translation>Right mould</translation>
    </message>
    <message>
        <source>检测</source>
        <translation> detection</translation>
    </message>
    <message>
        <source>成品检测</source>
        <translation>Product detection</translation>
    </message>
    <message>
        <source>模腔检测</source>
        <translation>Mould detection</translation>
    </message>
</context>
</TS>
