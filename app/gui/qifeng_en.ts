<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>app::TF_QUINTARO</name>
    <message>
        <source>图片转视频工具（qifeng 开源项目）</source>
        <translation>Pictures to Video (qifeng, an open-source project)</translation>
    </message>
    <message>
        <source>栖枫图片转视频工具</source>
        <translation>Qifeng Pictures to Video</translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Effect</translation>
    </message>
    <message>
        <source>顺序播放</source>
        <translation>In order</translation>
    </message>
    <message>
        <source>随机播放</source>
        <translation>Random</translation>
    </message>
    <message>
        <source>固定播放</source>
        <translation>Fixed</translation>
    </message>
    <message>
        <source>特效设置</source>
        <translation>Effect settings</translation>
    </message>
    <message>
        <source>步长(%):</source>
        <translation>Step (%):</translation>
    </message>
    <message>
        <source>特效显示速度 (ms):</source>
        <translation>Effect delay (ms):</translation>
    </message>
    <message>
        <source>居中</source>
        <translation>Centre</translation>
    </message>
    <message>
        <source>适应</source>
        <translation>Fit</translation>
    </message>
    <message>
        <source>等比</source>
        <translation>Keep ratio</translation>
    </message>
    <message>
        <source>图片文件夹</source>
        <translation>Picture folder</translation>
    </message>
    <message>
        <source>视频文件</source>
        <translation>Video file</translation>
    </message>
    <message>
        <source>背景音乐</source>
        <translation>Music</translation>
    </message>
    <message>
        <source>图片预览</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>创建视频</source>
        <translation>Create video</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>导出视频</source>
        <translation>Export video</translation>
    </message>
    <message>
        <source>导入上传保存结果</source>
        <translation>Import, upload and save the result</translation>
    </message>
    <message>
        <source>录制中</source>
        <translation>Recording</translation>
    </message>
    <message>
        <source>欢迎反馈问题与建议</source>
        <translation>Questions and suggestions welcome</translation>
    </message>
    <message>
        <source>整幅过渡</source>
        <translation>Whole frame</translation>
    </message>
    <message>
        <source>纹理</source>
        <translation>Texture</translation>
    </message>
    <message>
        <source>纯色</source>
        <translation>Colour</translation>
    </message>
    <message>
        <source>模糊</source>
        <translation>Blur</translation>
    </message>
    <message>
        <source>动感</source>
        <translation>Motion</translation>
    </message>
    <message>
        <source>静止</source>
        <translation>Still</translation>
    </message>
    <message>
        <source>推近</source>
        <translation>Zoom in</translation>
    </message>
    <message>
        <source>拉远</source>
        <translation>Zoom out</translation>
    </message>
    <message>
        <source>平移</source>
        <translation>Pan</translation>
    </message>
    <message>
        <source>随机</source>
        <translation>Random</translation>
    </message>
    <message>
        <source>视频文件 (*.avi)</source>
        <translation>Video files (*.avi)</translation>
    </message>
    <message>
        <source>选择图片存放目录</source>
        <translation>Choose the picture folder</translation>
    </message>
    <message>
        <source>音乐 (*.mp3 *.m4a *.aac *.ogg *.oga *.opus *.flac *.wav);;*</source>
        <translation>Music (*.mp3 *.m4a *.aac *.ogg *.oga *.opus *.flac *.wav);;*</translation>
    </message>
    <message>
        <source>视频文件 (*.mp4 *.webm *.avi *.gif);;MP4 (*.mp4);;WebM (*.webm);;AVI (*.avi);;GIF (*.gif)</source>
        <translation>Video files (*.mp4 *.webm *.avi *.gif);;MP4 (*.mp4);;WebM (*.webm);;AVI (*.avi);;GIF (*.gif)</translation>
    </message>
    <message>
        <source>没发现图片</source>
        <translation>No pictures found</translation>
    </message>
    <message>
        <source>请先选择视频保存路径</source>
        <translation>Choose where to save the video first</translation>
    </message>
</context>
<context>
    <name>app::TExportDialog</name>
    <message>
        <source>无法写入视频文件（磁盘已满或文件夹不可写）：</source>
        <translation>Cannot write the video file (the disk is full or the folder is not writable): </translation>
    </message>
    <message>
        <source>文件夹里没有图片：</source>
        <translation>No pictures in the folder: </translation>
    </message>
    <message>
        <source>文件夹里的图片都无法读取：</source>
        <translation>None of the folder&apos;s pictures can be read: </translation>
    </message>
    <message>
        <source>找不到图片文件夹：</source>
        <translation>Picture folder not found: </translation>
    </message>
    <message>
        <source>视频文件不能是图片文件夹里的图片：</source>
        <translation>The video file cannot be one of the folder&apos;s pictures: </translation>
    </message>
    <message>
        <source>导出失败：</source>
        <translation>Export failed: </translation>
    </message>
    <message>
        <source>窗口大小</source>
        <translation>Window size</translation>
    </message>
    <message>
        <source>尺寸</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>格式默认（AVI 10，其他 30）</source>
        <translation>Format&apos;s default (AVI 10, others 30)</translation>
    </message>
    <message>
        <source> 帧/秒</source>
        <translation> frames/s</translation>
    </message>
    <message>
        <source>帧率</source>
        <translation>Frame rate</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>背景</source>
        <translation>Background</translation>
    </message>
    <message>
        <source>画面</source>
        <translation>Picture</translation>
    </message>
    <message>
        <source>效果、顺序、步长、速度、摆放与图片文件夹取自主窗口。</source>
        <translation>The effect, order, step, speed, placement and picture folder are taken from the main window.</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>取消导出</source>
        <translation>Cancel export</translation>
    </message>
    <message>
        <source>打开所在文件夹</source>
        <translation>Open the folder</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>请先选择视频文件。</source>
        <translation>Choose the video file first.</translation>
    </message>
    <message>
        <source>不认识的视频格式：%1
文件名须以 %2 结尾。</source>
        <translation>Unknown video format: %1
The file name must end in %2.</translation>
    </message>
    <message>
        <source>GIF 文件没有声音：背景音乐需要 .mp4、.webm 或 .avi。</source>
        <translation>A GIF file has no sound: music needs .mp4, .webm or .avi.</translation>
    </message>
    <message>
        <source>正在导出 %1 …</source>
        <translation>Exporting %1 …</translation>
    </message>
    <message>
        <source>正在导出 %1：第 %2 张，共 %3 张；已用 %4，剩余约 %5</source>
        <translation>Exporting %1: picture %2 of %3; %4 so far, about %5 left</translation>
    </message>
    <message>
        <source>已导出 %1（%2，%3 张图片，%4，用时 %5）</source>
        <translation>Exported %1 (%2, %3 pictures, %4, in %5)</translation>
    </message>
    <message>
        <source>已取消导出，没有留下文件。</source>
        <translation>Export cancelled; no file was left.</translation>
    </message>
    <message>
        <source>
跳过了 %1 张无法读取的图片：</source>
        <translation>
Passed over %1 pictures that cannot be read:</translation>
    </message>
    <message>
        <source>竖屏 portrait</source>
        <translation>portrait</translation>
    </message>
    <message>
        <source>方形 square</source>
        <translation>square</translation>
    </message>
    <message>
        <source>导出视频</source>
        <translation>Export video</translation>
    </message>
    <message>
        <source>视频文件</source>
        <translation>Video file</translation>
    </message>
    <message>
        <source>背景音乐</source>
        <translation>Music</translation>
    </message>
    <message>
        <source>整幅过渡</source>
        <translation>Whole frame</translation>
    </message>
    <message>
        <source>纹理</source>
        <translation>Texture</translation>
    </message>
    <message>
        <source>纯色</source>
        <translation>Colour</translation>
    </message>
    <message>
        <source>模糊</source>
        <translation>Blur</translation>
    </message>
    <message>
        <source>动感</source>
        <translation>Motion</translation>
    </message>
    <message>
        <source>静止</source>
        <translation>Still</translation>
    </message>
    <message>
        <source>推近</source>
        <translation>Zoom in</translation>
    </message>
    <message>
        <source>拉远</source>
        <translation>Zoom out</translation>
    </message>
    <message>
        <source>平移</source>
        <translation>Pan</translation>
    </message>
    <message>
        <source>随机</source>
        <translation>Random</translation>
    </message>
    <message>
        <source>视频文件 (*.mp4 *.webm *.avi *.gif);;MP4 (*.mp4);;WebM (*.webm);;AVI (*.avi);;GIF (*.gif)</source>
        <translation>Video files (*.mp4 *.webm *.avi *.gif);;MP4 (*.mp4);;WebM (*.webm);;AVI (*.avi);;GIF (*.gif)</translation>
    </message>
</context>
</TS>
