<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>app::Choices</name>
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
        <source>竖屏</source>
        <translation>portrait</translation>
    </message>
    <message>
        <source>方形</source>
        <translation>square</translation>
    </message>
    <message>
        <source>窗口大小</source>
        <translation>Window size</translation>
    </message>
</context>
<context>
    <name>app::Messages</name>
    <message>
        <source>磁盘已满</source>
        <translation>the disk is full</translation>
    </message>
    <message>
        <source>没有写入这个文件夹的权限</source>
        <translation>no permission to write in this folder</translation>
    </message>
    <message>
        <source>文件夹不存在</source>
        <translation>the folder does not exist</translation>
    </message>
    <message>
        <source>磁盘是只读的</source>
        <translation>the disk is read-only</translation>
    </message>
    <message>
        <source>这是一个文件夹</source>
        <translation>this is a folder</translation>
    </message>
    <message>
        <source>文件太大</source>
        <translation>the file is too large</translation>
    </message>
    <message>
        <source>磁盘读写出错</source>
        <translation>the disk failed to read or write</translation>
    </message>
    <message>
        <source>系统错误 %1</source>
        <translation>system error %1</translation>
    </message>
    <message>
        <source>无法写入</source>
        <translation>cannot be written</translation>
    </message>
    <message>
        <source>这不是普通文件</source>
        <translation>this is not a regular file</translation>
    </message>
    <message>
        <source>无法写入视频文件：%1（%2）</source>
        <translation>Cannot write the video file: %1 (%2)</translation>
    </message>
    <message>
        <source>磁盘已满，无法写入视频文件：%1</source>
        <translation>The disk is full; cannot write the video file: %1</translation>
    </message>
    <message>
        <source>找不到图片文件夹：%1</source>
        <translation>Picture folder not found: %1</translation>
    </message>
    <message>
        <source>既不是图片文件夹，也不是放映文件：%1</source>
        <translation>Neither a picture folder nor a show file: %1</translation>
    </message>
    <message>
        <source>放映文件有错误：%1</source>
        <translation>The show file has a mistake: %1</translation>
    </message>
    <message>
        <source>无法读取图片文件夹：%1</source>
        <translation>Cannot read the picture folder: %1</translation>
    </message>
    <message>
        <source>文件夹里没有图片：%1</source>
        <translation>No pictures in the folder: %1</translation>
    </message>
    <message>
        <source>文件夹里的图片都无法读取：%1</source>
        <translation>None of the folder&apos;s pictures can be read: %1</translation>
    </message>
    <message>
        <source>视频文件不能是要放映的图片：%1</source>
        <translation>The video file cannot be one of the pictures shown: %1</translation>
    </message>
    <message>
        <source>背景音乐无法使用：%1（%2）</source>
        <translation>The music cannot be used: %1 (%2)</translation>
    </message>
    <message>
        <source>已取消导出，没有留下文件。</source>
        <translation>Export cancelled; no file was left.</translation>
    </message>
    <message>
        <source>出错了：%1</source>
        <translation>Something went wrong: %1</translation>
    </message>
    <message>
        <source>导出失败：%1</source>
        <translation>Export failed: %1</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>无法写入视频文件：%1
%2</source>
        <translation>Cannot write the video file: %1
%2</translation>
    </message>
    <message>
        <source>文件已不在</source>
        <translation>The file is gone</translation>
    </message>
    <message>
        <source>没有读取这个文件的权限</source>
        <translation>No permission to read the file</translation>
    </message>
    <message>
        <source>文件是空的</source>
        <translation>The file is empty</translation>
    </message>
    <message>
        <source>文件已损坏，或不是能读取的图片格式</source>
        <translation>The file is damaged, or of no picture format that can be read</translation>
    </message>
    <message>
        <source>无法读取图片：%1
%2
（%3）</source>
        <translation>Cannot read the picture: %1
%2
(%3)</translation>
    </message>
</context>
<context>
    <name>app::TExportDialog</name>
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
        <source>动感</source>
        <translation>Motion</translation>
    </message>
    <message>
        <source>视频文件 (*.mp4 *.webm *.avi *.gif);;MP4 (*.mp4);;WebM (*.webm);;AVI (*.avi);;GIF (*.gif)</source>
        <translation>Video files (*.mp4 *.webm *.avi *.gif);;MP4 (*.mp4);;WebM (*.webm);;AVI (*.avi);;GIF (*.gif)</translation>
    </message>
    <message>
        <source>没有可以打开文件夹的程序（未安装文件管理器）。视频在：%1</source>
        <translation>No program to open the folder with (no file manager is installed). The video is in: %1</translation>
    </message>
    <message>
        <source>%1 已经存在。
要替换它吗？</source>
        <translation>%1 already exists.
Replace it?</translation>
    </message>
    <message>
        <source>替换</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>正在取消导出 …</source>
        <translation>Cancelling the export …</translation>
    </message>
</context>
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
        <source>特效设置</source>
        <translation>Effect settings</translation>
    </message>
    <message>
        <source>步长(%):</source>
        <translation>Step (%):</translation>
    </message>
    <message>
        <source>特效显示速度 (ms):</source>
        <translation>Delay (ms):</translation>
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
        <translation>REC</translation>
    </message>
    <message>
        <source>欢迎反馈问题与建议</source>
        <translation>Feedback welcome</translation>
    </message>
    <message>
        <source>整幅过渡</source>
        <translation>Whole frame</translation>
    </message>
    <message>
        <source>动感</source>
        <translation>Motion</translation>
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
    <message>
        <source>按播放顺序</source>
        <translation>By play order</translation>
    </message>
    <message>
        <source>背景</source>
        <translation>Background</translation>
    </message>
    <message>
        <source>GIF 文件没有声音：背景音乐需要 .mp4、.webm 或 .avi 文件。</source>
        <translation>A GIF file has no sound: music needs an .mp4, .webm or .avi file.</translation>
    </message>
    <message>
        <source>正在导出视频。关闭窗口会停止导出，不留下文件。</source>
        <translation>A video is being exported. Closing the window stops the export and leaves no file.</translation>
    </message>
    <message>
        <source>继续导出</source>
        <translation>Go on exporting</translation>
    </message>
    <message>
        <source>停止并关闭</source>
        <translation>Stop and close</translation>
    </message>
    <message>
        <source>故事板</source>
        <translation>Storyboard</translation>
    </message>
</context>
<context>
    <name>app::TStoryboard</name>
    <message>
        <source>随机</source>
        <translation>Random</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>放映文件 (*.txt);;所有文件 (*)</source>
        <translation>Show files (*.txt);;All files (*)</translation>
    </message>
    <message>
        <source>另存为</source>
        <translation>Save as</translation>
    </message>
    <message>
        <source>放映文件 (*.txt)</source>
        <translation>Show files (*.txt)</translation>
    </message>
    <message>
        <source>添加图片</source>
        <translation>Add pictures</translation>
    </message>
    <message>
        <source>图片</source>
        <translation>Pictures</translation>
    </message>
    <message>
        <source>故事板</source>
        <translation>Storyboard</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>不保存</source>
        <translation>Don&apos;t save</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>添加标题卡</source>
        <translation>Add title card</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source> 秒</source>
        <translation> s</translation>
    </message>
    <message>
        <source>默认</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>停留</source>
        <translation>Hold</translation>
    </message>
    <message>
        <source>按播放顺序</source>
        <translation>By play order</translation>
    </message>
    <message>
        <source>特效</source>
        <translation>Effect</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>文字</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>文件名</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>拍摄日期</source>
        <translation>Date taken</translation>
    </message>
    <message>
        <source>字幕</source>
        <translation>Caption</translation>
    </message>
    <message>
        <source>字幕文字</source>
        <translation>Caption text</translation>
    </message>
    <message>
        <source>标题卡的文字</source>
        <translation>The title card&apos;s text</translation>
    </message>
    <message>
        <source>标题</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>撤销</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>重做</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>停留时间</source>
        <translation>Hold time</translation>
    </message>
    <message>
        <source>时长</source>
        <translation>Length</translation>
    </message>
    <message>
        <source>未保存的放映</source>
        <translation>Unsaved show</translation>
    </message>
    <message>
        <source>%1%2 · %3 张图片，%4 张标题卡</source>
        <translation>%1%2 · %3 pictures, %4 title cards</translation>
    </message>
    <message>
        <source>故事板有未保存的更改。要保存吗？</source>
        <translation>The storyboard has unsaved changes. Save them?</translation>
    </message>
    <message>
        <source>无法打开：</source>
        <translation>Cannot open: </translation>
    </message>
    <message>
        <source>无法保存：</source>
        <translation>Cannot save: </translation>
    </message>
</context>
</TS>
