<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>QObject</name>
    <message>
        <source>Basic</source>
        <translation>基础</translation>
    </message>
    <message>
        <source>Query</source>
        <translation>查询</translation>
    </message>
    <message>
        <source>Hardware</source>
        <translation>硬件</translation>
    </message>
    <message>
        <source>BlackMark</source>
        <translation>黑标</translation>
    </message>
    <message>
        <source>LabelMode</source>
        <translation>标签模式</translation>
    </message>
    <message>
        <source>PrintTicket</source>
        <translation>打印单据</translation>
    </message>
    <message>
        <source>PrintFile</source>
        <translation>打印文件</translation>
    </message>
    <message>
        <source>UnicodeTest</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PrintSelfTestPage</source>
        <translation>打印自检页</translation>
    </message>
    <message>
        <source>ResetPrinter</source>
        <translation>复位打印机</translation>
    </message>
    <message>
        <source>FontCheck</source>
        <translation>字库检查</translation>
    </message>
    <message>
        <source>CheckPrinter</source>
        <translation>检查打印机</translation>
    </message>
    <message>
        <source>QueryPrinterBufferEmpty</source>
        <translation>查询缓冲区</translation>
    </message>
    <message>
        <source>QueryPrinterStatus</source>
        <translation>查询打印机状态</translation>
    </message>
    <message>
        <source>QueryPrintResult</source>
        <translation>查询打印结果</translation>
    </message>
    <message>
        <source>KickOutDrawer</source>
        <translation>开钱箱</translation>
    </message>
    <message>
        <source>Beep</source>
        <translation>蜂鸣</translation>
    </message>
    <message>
        <source>FeedAndHalfCutPaper</source>
        <translation>走纸到切刀位置并切纸</translation>
    </message>
    <message>
        <source>FullCutPaper</source>
        <translation>直接全切</translation>
    </message>
    <message>
        <source>HalfCutPaper</source>
        <translation>直接半切</translation>
    </message>
    <message>
        <source>SetPrintSpeed</source>
        <translation>设置打印速度</translation>
    </message>
    <message>
        <source>SetPrintDensity</source>
        <translation>设置打印浓度</translation>
    </message>
    <message>
        <source>SetPrintHeatPara</source>
        <translation>设置加热参数</translation>
    </message>
    <message>
        <source>EnableBlackMarkMode</source>
        <translation>启用黑标模式</translation>
    </message>
    <message>
        <source>DisableBlackMarkMode</source>
        <translation>禁用黑标模式</translation>
    </message>
    <message>
        <source>SetBlackMarkFindLength</source>
        <translation>设置黑标最大查找距离</translation>
    </message>
    <message>
        <source>FindBlackMark</source>
        <translation>查找黑标</translation>
    </message>
    <message>
        <source>SetBlackMarkPaperPrintPosition</source>
        <translation>设置黑标纸打印位置</translation>
    </message>
    <message>
        <source>SetBlackMarkPaperCutPosition</source>
        <translation>设置黑标纸切纸位置</translation>
    </message>
    <message>
        <source>PrintOnBlackMark</source>
        <translation>在黑标纸上打印</translation>
    </message>
    <message>
        <source>FullCutBlackMarkPaper</source>
        <translation>全切黑标纸</translation>
    </message>
    <message>
        <source>HalfCutBlackMarkPaper</source>
        <translation>半切黑标纸</translation>
    </message>
    <message>
        <source>EnableLabelMode</source>
        <translation>启用标签模式</translation>
    </message>
    <message>
        <source>DisableLabelMode</source>
        <translation>禁用标签模式</translation>
    </message>
    <message>
        <source>CalibrateLabel</source>
        <translation>校准标签纸</translation>
    </message>
    <message>
        <source>FeedLabel</source>
        <translation>进一张标签纸</translation>
    </message>
    <message>
        <source>StandardMode_58mmSampleTicket1</source>
        <translation>58单据1</translation>
    </message>
    <message>
        <source>StandardMode_58mmSampleTicket2</source>
        <translation>58单据2</translation>
    </message>
    <message>
        <source>StandardMode_80mmSampleTicket1</source>
        <translation>80单据1</translation>
    </message>
    <message>
        <source>StandardMode_80mmSampleTicket2</source>
        <translation>80单据2</translation>
    </message>
    <message>
        <source>PageMode_58mmSampleTicket1</source>
        <translation>58页模式单据1</translation>
    </message>
    <message>
        <source>PageMode_58mmSampleTicket2</source>
        <translation>58页模式单据2</translation>
    </message>
    <message>
        <source>PageMode_80mmSampleTicket1</source>
        <translation>80页模式单据1</translation>
    </message>
    <message>
        <source>LabelMode_48mmx30mmSampleTicket1(UTF8)</source>
        <translation>55mmx30mm标签1(UTF8)</translation>
    </message>
    <message>
        <source>LabelMode_55mmx30mmSampleTicket1</source>
        <translation>55mmx30mm标签1</translation>
    </message>
    <message>
        <source>LabelMode_76mmx50mmSampleTicket1</source>
        <translation>76mmx50mm标签1</translation>
    </message>
    <message>
        <source>LabelMode_76mmx130mmSampleTicket1</source>
        <translation>76mmx130mm标签1（大字测试）</translation>
    </message>
    <message>
        <source>Bin File</source>
        <translation>二进制文件</translation>
    </message>
    <message>
        <source>Txt File</source>
        <translation>文本文件</translation>
    </message>
</context>
<context>
    <name>Widget</name>
    <message>
        <source>Widget</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select Port</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PRN</source>
        <translation>驱动</translation>
    </message>
    <message>
        <source>TCP</source>
        <translation>网口</translation>
    </message>
    <message>
        <source>9100</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search</source>
        <translation>搜索</translation>
    </message>
    <message>
        <source>COM</source>
        <translation>串口</translation>
    </message>
    <message>
        <source>USB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0x1234,0x0001</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0x1234,0x0002</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0x1234,0x0003</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LPT</source>
        <translation>并口</translation>
    </message>
    <message>
        <source>BT2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ListenBT2</source>
        <translation>监听BT2</translation>
    </message>
    <message>
        <source>BT4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HighSpeed</source>
        <translation>高速模式</translation>
    </message>
    <message>
        <source>FILE</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>选择</translation>
    </message>
    <message>
        <source>Open/Close Port</source>
        <translation>打开/关闭端口</translation>
    </message>
    <message>
        <source>EnumPort</source>
        <translation>枚举端口</translation>
    </message>
    <message>
        <source>OpenPort</source>
        <translation>打开端口</translation>
    </message>
    <message>
        <source>ClosePort</source>
        <translation>关闭端口</translation>
    </message>
    <message>
        <source>TestPort</source>
        <translation>测试端口</translation>
    </message>
    <message>
        <source>Function Test</source>
        <translation>功能测试</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>常用</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>文本</translation>
    </message>
    <message>
        <source>&lt;!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.0//EN" "http://www.w3.org/TR/REC-html40/strict.dtd"&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name="qrichtext" content="1" /&gt;&lt;style type="text/css"&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=" font-family:'SimSun'; font-size:9pt; font-weight:400; font-style:normal;"&gt;
&lt;p style=" margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;"&gt;&lt;span style=" font-size:16pt;"&gt;0123456789&lt;/span&gt;&lt;/p&gt;
&lt;p style=" margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;"&gt;&lt;span style=" font-size:16pt;"&gt;abcdefghijklmnopqrstuvwxyz&lt;/span&gt;&lt;/p&gt;
&lt;p style=" margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;"&gt;&lt;span style=" font-size:16pt;"&gt;ABCDEFGHIJKLMNOPQRSTUVWXYZ&lt;/span&gt;&lt;/p&gt;
&lt;p style=" margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;"&gt;&lt;span style=" font-size:16pt;"&gt;ΑΒΓΔΕΖΗΘΙΚ∧ΜΝΞΟ∏Ρ∑ΤΥΦΧΨΩ&lt;/span&gt;&lt;/p&gt;
&lt;p style=" margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;"&gt;&lt;span style=" font-size:16pt;"&gt;αβγδεζηθικλμνξοπρστυφχψω&lt;/span&gt;&lt;/p&gt;
&lt;p style=" margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;"&gt;&lt;span style=" font-size:16pt;"&gt;АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ&lt;/span&gt;&lt;/p&gt;
&lt;p style=" margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;"&gt;&lt;span style=" font-size:16pt;"&gt;абвгдеёжзийклмнопрстуфхцчшщъыьэюя&lt;/span&gt;&lt;/p&gt;
&lt;p style=" margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;"&gt;&lt;span style=" font-size:16pt;"&gt;ぁぃぅぇぉかきくけこんさしすせそたちつってとゐなにぬねのはひふへほゑまみむめもゃゅょゎを&lt;/span&gt;&lt;/p&gt;
&lt;p style=" margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;"&gt;&lt;span style=" font-size:16pt;"&gt;ァィゥヴェォカヵキクケヶコサシスセソタチツッテトヰンナニヌネノハヒフヘホヱマミムメモャュョヮヲ&lt;/span&gt;&lt;/p&gt;
&lt;p style=" margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;"&gt;&lt;span style=" font-size:16pt;"&gt;一二三四五六七八九十&lt;/span&gt;&lt;/p&gt;
&lt;p style=" margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;"&gt;&lt;span style=" font-size:16pt;"&gt;한세계를 놓고 말하면 당신은 한 사람이지만,단 한사람을 놓고 말하면 당신은 그라삼의 세계입니다.&lt;/span&gt;&lt;/p&gt;
&lt;p style="-qt-paragraph-type:empty; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px; font-size:16pt;"&gt;&lt;br /&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Align Left</source>
        <translation>左对齐</translation>
    </message>
    <message>
        <source>Align Center</source>
        <translation>居中对齐</translation>
    </message>
    <message>
        <source>Align Right</source>
        <translation>右对齐</translation>
    </message>
    <message>
        <source>Cut Paper</source>
        <translation>切纸</translation>
    </message>
    <message>
        <source>PrintText</source>
        <translation>打印文本</translation>
    </message>
    <message>
        <source>Barcode</source>
        <translation>条码</translation>
    </message>
    <message>
        <source>UnitWidth</source>
        <translation>单元宽度</translation>
    </message>
    <message>
        <source>BarcodeType</source>
        <translation>条码类型</translation>
    </message>
    <message>
        <source>PrintBarcode</source>
        <translation>打印条码</translation>
    </message>
    <message>
        <source>QRCode</source>
        <translation>二维码</translation>
    </message>
    <message>
        <source>ErrorCorrectionLevel</source>
        <translation>纠错等级</translation>
    </message>
    <message>
        <source>0123456789
abcdefghijklmnopqrstuvwxyz
ABCDEFGHIJKLMNOPQRSTUVWXYZ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PrintQRCode</source>
        <translation>打印二维码</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>图片</translation>
    </message>
    <message>
        <source>Bank Height</source>
        <translation>高度分块</translation>
    </message>
    <message>
        <source>BinarizationMethod</source>
        <translation>二值化算法</translation>
    </message>
    <message>
        <source>Height</source>
        <translation>高</translation>
    </message>
    <message>
        <source>24</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Width</source>
        <translation>宽</translation>
    </message>
    <message>
        <source>Image Size</source>
        <translation>图片尺寸</translation>
    </message>
    <message>
        <source>PrintImage</source>
        <translation>打印图片</translation>
    </message>
    <message>
        <source>Select Image</source>
        <translation>选择图片</translation>
    </message>
    <message>
        <source>CmdConversionMethod</source>
        <translation>转指令算法</translation>
    </message>
    <message>
        <source>Caculate Compression Ratio</source>
        <translation>计算压缩比</translation>
    </message>
    <message>
        <source>UserKanji</source>
        <translation>自定义汉字</translation>
    </message>
    <message>
        <source>0xFEA1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print User Kanji</source>
        <translation>打印自定义汉字</translation>
    </message>
    <message>
        <source>Kanji Code</source>
        <translation>汉字编码</translation>
    </message>
    <message>
        <source>Set User Kanji</source>
        <translation>设置自定义汉字</translation>
    </message>
    <message>
        <source>Json</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PrintJson</source>
        <translation>打印Json</translation>
    </message>
    <message>
        <source>Cmd</source>
        <translation>命令</translation>
    </message>
    <message>
        <source>Recv</source>
        <translation>接收</translation>
    </message>
    <message>
        <source>HEX</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ASCII</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GBK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UTF8</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Display Cache</source>
        <translation>显示缓存</translation>
    </message>
    <message>
        <source>Save Recv</source>
        <translation>保存接收</translation>
    </message>
    <message>
        <source>Select Save Path</source>
        <translation>选择存储路径</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>发送</translation>
    </message>
    <message>
        <source>DEC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>BarcodeLabel</source>
        <translation>条码标签</translation>
    </message>
    <message>
        <source>PaperWidth(mm)</source>
        <translation>纸张宽度（毫米）</translation>
    </message>
    <message>
        <source>108</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PaperHeight(mm)</source>
        <translation>纸张高度（毫米）</translation>
    </message>
    <message>
        <source>111111000001</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>BarcodeCountPerRow</source>
        <translation>每行标签数</translation>
    </message>
    <message>
        <source>15</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>BarcodeContent</source>
        <translation>条码号段起始值</translation>
    </message>
    <message>
        <source>BarcodeCount</source>
        <translation>条码号段区间长度</translation>
    </message>
    <message>
        <source>BarcodeInterval(mm)</source>
        <translation>标签间隔（毫米）</translation>
    </message>
    <message>
        <source>4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>Send File1</source>
        <translation>发送文件1</translation>
    </message>
    <message>
        <source>Select File1</source>
        <translation>选择文件1</translation>
    </message>
    <message>
        <source>Send File2</source>
        <translation>发送文件2</translation>
    </message>
    <message>
        <source>Select File2</source>
        <translation>选择文件2</translation>
    </message>
    <message>
        <source>Send File3</source>
        <translation>发送文件3</translation>
    </message>
    <message>
        <source>Select File3</source>
        <translation>选择文件3</translation>
    </message>
    <message>
        <source>Send File4</source>
        <translation>发送文件4</translation>
    </message>
    <message>
        <source>Select File4</source>
        <translation>选择文件4</translation>
    </message>
    <message>
        <source>Send File5</source>
        <translation>发送文件5</translation>
    </message>
    <message>
        <source>Select File5</source>
        <translation>选择文件5</translation>
    </message>
    <message>
        <source>Dithering</source>
        <translation>抖动算法</translation>
    </message>
    <message>
        <source>Thresholding</source>
        <translation>阀值算法</translation>
    </message>
    <message>
        <source>ErrorDiffusion</source>
        <translation>误差扩散法</translation>
    </message>
    <message>
        <source>StandardRasterCmd</source>
        <translation>标准光栅位图指令</translation>
    </message>
    <message>
        <source>CompressRasterCmd1</source>
        <translation>压缩光栅位图1</translation>
    </message>
    <message>
        <source>CompressRasterCmd2</source>
        <translation>压缩光栅位图2</translation>
    </message>
    <message>
        <source>LabelRasterCmd</source>
        <translation>标签光栅位图</translation>
    </message>
    <message>
        <source>JsonSample1</source>
        <translation>Json样张1</translation>
    </message>
    <message>
        <source>No Limit</source>
        <translation>无限制</translation>
    </message>
    <message>
        <source>Saved Bytes: </source>
        <translation>已存储字节数: </translation>
    </message>
    <message>
        <source>Save Failed: </source>
        <translation>存储失败字节数: </translation>
    </message>
</context>
<context>
    <name>WqInputDialog</name>
    <message>
        <source>Dialog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>取消</translation>
    </message>
</context>
</TS>
