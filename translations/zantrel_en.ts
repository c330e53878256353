<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>ColorResistorPage</name>
    <message>
        <source>精度: </source>
        <translation>Tolerance: </translation>
    </message>
    <message>
        <source>一、电阻的标注方法

1. 直标法
在电阻体上直接印出阻值和允许偏差，如 4.7kΩ ±5%、RJ-0.25W-5.1k。

2. 数码法
用三位数字表示阻值，单位为欧姆：前两位是有效数字，第三位是 10 的幂次，即在有效数字后面加几个 0。
例如：223 = 22×10³ Ω = 22kΩ；101 = 100Ω；105 = 1MΩ。
阻值带小数时用字母 R 代替小数点，例如 3R9 = 3.9Ω，R47 = 0.47Ω。

3. 色环法
用色环表示阻值和允许偏差。读数时从离引脚较近、排列较密的一端读起，精度环往往与其他环隔得稍远。
四环电阻：第一、二环为有效数字，第三环为倍率，第四环为精度。
五环电阻（精密电阻）：第一、二、三环为有效数字，第四环为倍率，第五环为精度。
例如：黄 紫 红 金 = 47×100Ω = 4.7kΩ，±5%；
&#x3000;&#x3000;&#x3000;棕 黑 黑 棕 棕 = 100×10Ω = 1kΩ，±1%。

二、色环颜色对照表

颜色	有效数字	倍率	精度(%)
黑	0	10^0	-
棕	1	10^1	±1
红	2	10^2	±2
橙	3	10^3	-
黄	4	10^4	-
绿	5	10^5	±0.5
蓝	6	10^6	±0.25
紫	7	10^7	±0.1
灰	8	10^8	-
白	9	10^9	+5~-20
金	-	10^-1	±5
银	-	10^-2	±10
无色	-	-	±20

三、电阻的标称值系列

电阻的标称阻值是下列数值乘以 10 的整数次幂（单位欧姆）。

E24 系列（允许偏差 ±5%）：
1.0 1.1 1.2 1.3 1.5 1.6 1.8 2.0 2.2 2.4 2.7 3.0 3.3 3.6 3.9 4.3 4.7 5.1 5.6 6.2 6.8 7.5 8.2 9.1

E12 系列（允许偏差 ±10%）：
1.0 1.2 1.5 1.8 2.2 2.7 3.3 3.9 4.7 5.6 6.8 8.2

E6 系列（允许偏差 ±20%）：
1.0 1.5 2.2 3.3 4.7 6.8

例如 E24 中的 4.7，可以是 4.7Ω、47Ω、470Ω、4.7kΩ、47kΩ、470kΩ、4.7MΩ。

四、电阻的额定功率

选用电阻时，额定功率应取电阻在电路中实际消耗功率的 1.5～3 倍，电阻才不会过热，工作才可靠。

电阻额定功率的标称值（单位 W）：
线绕电阻：0.05 0.125 0.25 0.5 1 2 4 8 10 16 25 40 50 75 100 150 250 500
非线绕电阻：0.05 0.125 0.25 0.5 1 2 5 10 25 50 100
</source>
        <translation>1. How resistors are marked

1.1 Direct marking
The value and tolerance are printed on the body, e.g. 4.7kΩ ±5%, RJ-0.25W-5.1k.

1.2 Number code
Three digits give the value in ohms: the first two are significant digits, the third is the power of ten, i.e. the number of zeros after them.
Examples: 223 = 22×10³ Ω = 22kΩ; 101 = 100Ω; 105 = 1MΩ.
A value with a fraction uses the letter R as the decimal point, e.g. 3R9 = 3.9Ω, R47 = 0.47Ω.

1.3 Colour bands
Coloured bands give the value and tolerance. Read from the end where the bands are closer to the lead and packed more tightly; the tolerance band is often set a little apart from the others.
Four bands: 1st and 2nd are digits, 3rd the multiplier, 4th the tolerance.
Five bands (precision resistors): 1st to 3rd are digits, 4th the multiplier, 5th the tolerance.
Examples: yellow violet red gold = 47×100Ω = 4.7kΩ, ±5%;
          brown black black brown brown = 100×10Ω = 1kΩ, ±1%.

2. Colour code table

Colour	Digit	Multiplier	Tolerance(%)
Black	0	10^0	-
Brown	1	10^1	±1
Red	2	10^2	±2
Orange	3	10^3	-
Yellow	4	10^4	-
Green	5	10^5	±0.5
Blue	6	10^6	±0.25
Violet	7	10^7	±0.1
Grey	8	10^8	-
White	9	10^9	+5~-20
Gold	-	10^-1	±5
Silver	-	10^-2	±10
None	-	-	±20

3. Preferred values

Standard resistances are the numbers below times an integer power of ten (in ohms).

E24 series (tolerance ±5%):
1.0 1.1 1.2 1.3 1.5 1.6 1.8 2.0 2.2 2.4 2.7 3.0 3.3 3.6 3.9 4.3 4.7 5.1 5.6 6.2 6.8 7.5 8.2 9.1

E12 series (tolerance ±10%):
1.0 1.2 1.5 1.8 2.2 2.7 3.3 3.9 4.7 5.6 6.8 8.2

E6 series (tolerance ±20%):
1.0 1.5 2.2 3.3 4.7 6.8

For example, 4.7 from E24 can be 4.7Ω, 47Ω, 470Ω, 4.7kΩ, 47kΩ, 470kΩ or 4.7MΩ.

4. Power rating

Choose a resistor rated at 1.5 to 3 times the power it really dissipates in the circuit, so that it does not overheat and stays reliable.

Standard power ratings (W):
Wire-wound: 0.05 0.125 0.25 0.5 1 2 4 8 10 16 25 40 50 75 100 150 250 500
Other types: 0.05 0.125 0.25 0.5 1 2 5 10 25 50 100
</translation>
    </message>
    <message>
        <source>色环电阻</source>
        <translation>Colour Bands</translation>
    </message>
    <message>
        <source>Zantrel之---色环电阻识别</source>
        <translation>Zantrel --- Resistor Colour Code</translation>
    </message>
    <message>
        <source>单位</source>
        <translation>Unit</translation>
    </message>
    <message>
        <source>几欧</source>
        <translation>Ω</translation>
    </message>
    <message>
        <source>几K 欧</source>
        <translation>kΩ</translation>
    </message>
    <message>
        <source>几M 欧</source>
        <translation>MΩ</translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Bands</translation>
    </message>
    <message>
        <source>四环</source>
        <translation>4-band</translation>
    </message>
    <message>
        <source>五环</source>
        <translation>5-band</translation>
    </message>
    <message>
        <source>电阻小常识</source>
        <translation>Resistor basics</translation>
    </message>
    <message>
        <source>第一位数</source>
        <translation>1st digit</translation>
    </message>
    <message>
        <source>第二位数</source>
        <translation>2nd digit</translation>
    </message>
    <message>
        <source>倍率</source>
        <translation>Multiplier</translation>
    </message>
    <message>
        <source>精度</source>
        <translation>Tolerance</translation>
    </message>
    <message>
        <source>第三位数</source>
        <translation>3rd digit</translation>
    </message>
</context>
<context>
    <name>FileWorkRunner</name>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>请稍候</source>
        <translation>Please wait</translation>
    </message>
</context>
<context>
    <name>GridHeaders</name>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>地址/偏移</source>
        <translation>Addr/Offset</translation>
    </message>
    <message>
        <source>值</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>长度</source>
        <translation>Length</translation>
    </message>
    <message>
        <source>显示</source>
        <translation>Show</translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>内存</source>
        <translation>Memory</translation>
    </message>
</context>
<context>
    <name>HexBinPage</name>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Zantrel之---HEX/BIN转换</source>
        <translation>Zantrel --- HEX/BIN Conversion</translation>
    </message>
    <message>
        <source>源文件:</source>
        <translation>Source:</translation>
    </message>
    <message>
        <source>目标文件:</source>
        <translation>Target:</translation>
    </message>
    <message>
        <source>BIN 转换为 Intel HEX</source>
        <translation>BIN to Intel HEX</translation>
    </message>
    <message>
        <source>Intel Hex 转换为 BIN</source>
        <translation>Intel HEX to BIN</translation>
    </message>
    <message>
        <source>添加到尾部</source>
        <translation>Append</translation>
    </message>
    <message>
        <source>暂不提供</source>
        <translation>Not available</translation>
    </message>
    <message>
        <source>二进制比较</source>
        <translation>Binary compare</translation>
    </message>
    <message>
        <source>将目标文件和源文件进行二进制比较，一般用于生产过程中的首件确认。</source>
        <translation>Compares the target file with the source byte by byte, e.g. to approve the first piece in production.</translation>
    </message>
    <message>
        <source>忽略文件大小</source>
        <translation>Ignore file size</translation>
    </message>
    <message>
        <source>比较内容限于任一文件结束以前</source>
        <translation>Compare only up to the end of the shorter file</translation>
    </message>
    <message>
        <source>低位在先</source>
        <translation>LSB first</translation>
    </message>
    <message>
        <source>CRC值</source>
        <translation>CRC</translation>
    </message>
    <message>
        <source>计算CRC值</source>
        <translation>Compute CRC</translation>
    </message>
    <message>
        <source>HEX/BIN To Text 主要用于EEPRPM数据，故默认为连续地址空间！</source>
        <translation>HEX/BIN to Text is meant for EEPROM data, so the address space is taken as contiguous!</translation>
    </message>
    <message>
        <source>文件已经存在，要覆盖它吗?</source>
        <translation>The file already exists. Overwrite it?</translation>
    </message>
    <message>
        <source>文件覆盖</source>
        <translation>Overwrite file</translation>
    </message>
    <message>
        <source>源文件和目标文件不能是同一个文件!</source>
        <translation>Source and target cannot be the same file!</translation>
    </message>
    <message>
        <source>打开Bin文件时出错!</source>
        <translation>Cannot open the BIN file!</translation>
    </message>
    <message>
        <source>请正确地址信息!</source>
        <translation>Please enter a valid address!</translation>
    </message>
    <message>
        <source>数据超出64K地址空间，请减小起始地址或文件长度!</source>
        <translation>The data goes beyond the 64K address space. Lower the start address or shorten the file!</translation>
    </message>
    <message>
        <source>打开Hex文件时出错!</source>
        <translation>Cannot open the HEX file!</translation>
    </message>
    <message>
        <source>正在转换为 HEX 文件…</source>
        <translation>Converting to HEX…</translation>
    </message>
    <message>
        <source>转换结束。</source>
        <translation>Conversion finished.</translation>
    </message>
    <message>
        <source>结束</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>请指定源文件和目标文件!</source>
        <translation>Please choose a source and a target file!</translation>
    </message>
    <message>
        <source>正在转换为 BIN 文件…</source>
        <translation>Converting to BIN…</translation>
    </message>
    <message>
        <source>无法辨认的HEX文件格式!</source>
        <translation>Unknown HEX file format!</translation>
    </message>
    <message>
        <source>HEX文件校验错!</source>
        <translation>HEX file checksum error!</translation>
    </message>
    <message>
        <source>计算CRC时出错!</source>
        <translation>Cannot compute the CRC!</translation>
    </message>
    <message>
        <source>正在比较…</source>
        <translation>Comparing…</translation>
    </message>
    <message>
        <source>错误！</source>
        <translation>Error!</translation>
    </message>
    <message>
        <source>文件1 长度为 0. </source>
        <translation>File 1 is empty. </translation>
    </message>
    <message>
        <source>文件2 长度为 0. </source>
        <translation>File 2 is empty. </translation>
    </message>
    <message>
        <source>文件1 与 文件2 不匹配！ </source>
        <translation>File 1 and file 2 differ! </translation>
    </message>
    <message>
        <source>恭喜！文件1 与 文件2 完全相同！ </source>
        <translation>File 1 and file 2 are identical! </translation>
    </message>
    <message>
        <source>文件1 与 文件2 长度不匹配！ </source>
        <translation>File 1 and file 2 differ in length! </translation>
    </message>
    <message>
        <source>正在计算 CRC…</source>
        <translation>Computing CRC…</translation>
    </message>
    <message>
        <source>打开数据文件时出错!</source>
        <translation>Cannot open the data file!</translation>
    </message>
    <message>
        <source>正在生成文本…</source>
        <translation>Writing text…</translation>
    </message>
    <message>
        <source>打开文件时出错!</source>
        <translation>Cannot open the file!</translation>
    </message>
    <message>
        <source>数据超过 1 MiB，不能转换为文本!</source>
        <translation>The data is larger than 1 MiB and cannot be turned into text!</translation>
    </message>
    <message>
        <source>Intel HEX 文件格式

Intel HEX 文件是文本文件，由若干条记录组成，每条记录占一行。记录以冒号开头，其后全部是十六进制数字，每两个数字表示一个字节：

    :LL AAAA TT DD...DD CC

  :      起始符，每条记录都以冒号开头。
  LL     数据长度：本记录中数据字节的个数（00-FF）。
  AAAA   装载地址：第一个数据字节的地址，16 位，高字节在前。
  TT     记录类型：
           00  数据记录
           01  文件结束记录
           02  扩展段地址记录
           03  开始段地址记录
           04  扩展线性地址记录
           05  开始线性地址记录
  DD     数据：LL 个字节。
  CC     校验和：从 LL 到最后一个数据字节，所有字节相加后取二进制补码的低 8 位。因此一条正确的记录，从 LL 到 CC 全部字节之和的低 8 位为 0。

例如下面四行：前三行是数据记录，地址从 0000 起连续存放 36 个字节，最后一行是文件结束记录。

:10000000020030758160E4F5A8F5B812004080FE6A
:1000100022C2AF758901758C3C758AB0D28CD2A989
:04002000D2AF220039
:00000001FF

超过 64KB 的程序用扩展段地址记录（类型 02）把地址空间分成 64KB 的段。记录中的两个数据字节是段基址，其后数据记录的地址为 段基址×16 + AAAA。例如

    : 02 0000 02 3000 CC

表示段基址为 3000H，其后的数据从 30000H 开始存放。

本页的转换和比较只处理 00 和 01 两种记录，即 64KB 以内的程序；遇到其他类型的记录时提示“无法辨认的HEX文件格式”。生成的 HEX 文件每行 16 个数据字节，以 :00000001FF 结束。
</source>
        <translation>The Intel HEX file format

An Intel HEX file is a text file made of records, one per line. A record starts with a colon; everything after it is hexadecimal digits, two digits per byte:

    :LL AAAA TT DD...DD CC

  :      start code; every record begins with a colon.
  LL     data length: the number of data bytes in the record (00-FF).
  AAAA   load address: the address of the first data byte, 16 bits, high byte first.
  TT     record type:
           00  data
           01  end of file
           02  extended segment address
           03  start segment address
           04  extended linear address
           05  start linear address
  DD     data: LL bytes.
  CC     checksum: the low 8 bits of the two&apos;s complement of the sum of all bytes from LL to the last data byte. So in a correct record the bytes from LL to CC add up to 0 in their low 8 bits.

For example, in the four lines below the first three are data records holding 36 bytes from address 0000 on, and the last is the end-of-file record.

:10000000020030758160E4F5A8F5B812004080FE6A
:1000100022C2AF758901758C3C758AB0D28CD2A989
:04002000D2AF220039
:00000001FF

Programs larger than 64 KB use extended segment address records (type 02) to split the address space into 64 KB segments. The record&apos;s two data bytes are the segment base; the address of the data records after it is segment base×16 + AAAA. For example

    : 02 0000 02 3000 CC

sets the segment base to 3000H, so the data after it is stored from 30000H on.

This page&apos;s conversions and comparison handle record types 00 and 01 only, that is programs within 64 KB; any other record type is reported as &quot;Unknown HEX file format&quot;. The HEX files it writes have 16 data bytes per line and end with :00000001FF.
</translation>
    </message>
</context>
<context>
    <name>HexEdSettingsPage</name>
    <message>
        <source>HEX 变量设置</source>
        <translation>HEX Settings</translation>
    </message>
    <message>
        <source>Zantrel之---HEX 变量设置</source>
        <translation>Zantrel --- HEX Constant Settings</translation>
    </message>
    <message>
        <source>Map文件</source>
        <translation>Map file</translation>
    </message>
    <message>
        <source>所有变量</source>
        <translation>All variables</translation>
    </message>
    <message>
        <source>仅显示的变量</source>
        <translation>Shown only</translation>
    </message>
    <message>
        <source>生成Map的编译器</source>
        <translation>Map from compiler</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>载入</source>
        <translation>Load</translation>
    </message>
    <message>
        <source>添加到列表</source>
        <translation>Add to list</translation>
    </message>
    <message>
        <source>从Map文件读取常量</source>
        <translation>Constants from map file</translation>
    </message>
    <message>
        <source>从Map文件读取变量</source>
        <translation>Variables from map file</translation>
    </message>
    <message>
        <source>从ELF文件选取...</source>
        <translation>Pick from ELF...</translation>
    </message>
</context>
<context>
    <name>HexEditorPage</name>
    <message>
        <source>Hex 变量编辑器</source>
        <translation>HEX Editor</translation>
    </message>
    <message>
        <source>Zantrel之---HEX 变量编辑器</source>
        <translation>Zantrel --- HEX Constant Editor</translation>
    </message>
    <message>
        <source>存为项目</source>
        <translation>Save project</translation>
    </message>
    <message>
        <source>另存项目</source>
        <translation>Save project as</translation>
    </message>
    <message>
        <source>正在读取 HEX 文件...</source>
        <translation>Reading the HEX file...</translation>
    </message>
    <message>
        <source>HEX文件: </source>
        <translation>HEX file: </translation>
    </message>
    <message>
        <source>正在保存 HEX 文件...</source>
        <translation>Saving the HEX file...</translation>
    </message>
    <message>
        <source>ROM 大小:  </source>
        <translation>ROM size:</translation>
    </message>
    <message>
        <source>加载HEX</source>
        <translation>Load HEX</translation>
    </message>
    <message>
        <source>添加变量</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>删除变量</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>清除所有</source>
        <translation>Clear all</translation>
    </message>
    <message>
        <source>读取变量</source>
        <translation>Read values</translation>
    </message>
    <message>
        <source>应用修改</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>加载项目：</source>
        <translation>Project:</translation>
    </message>
    <message>
        <source>工程名：</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>保存到</source>
        <translation>Save to...</translation>
    </message>
    <message>
        <source>从文件读取</source>
        <translation>Load file...</translation>
    </message>
</context>
<context>
    <name>HexImageMessages</name>
    <message>
        <source>不是普通文件（设备、管道或文件夹），不能读取</source>
        <translation>Not a regular file (a device, pipe or folder); cannot read it</translation>
    </message>
</context>
<context>
    <name>LedCoderPage</name>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>请正确填写各段位置信息!</source>
        <translation>Please enter a valid bit position for every segment!</translation>
    </message>
    <message>
        <source>LED 编码</source>
        <translation>LED Codes</translation>
    </message>
    <message>
        <source>Zantrel之---LED编码器</source>
        <translation>Zantrel --- LED Encoder</translation>
    </message>
    <message>
        <source>开始编码</source>
        <translation>Encode</translation>
    </message>
    <message>
        <source>按位取反</source>
        <translation>Invert bits</translation>
    </message>
    <message>
        <source>方案名</source>
        <translation>Scheme</translation>
    </message>
    <message>
        <source>方案</source>
        <translation>Positions</translation>
    </message>
    <message>
        <source>添 加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>删 除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>单击LED设置</source>
        <translation>Clicking sets</translation>
    </message>
    <message>
        <source>图形方案</source>
        <translation>Glyph</translation>
    </message>
    <message>
        <source>编码方案</source>
        <translation>Positions</translation>
    </message>
    <message>
        <source>字符</source>
        <translation>Char</translation>
    </message>
    <message>
        <source>替 换</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>请输入方案名!</source>
        <translation>Please enter a scheme name!</translation>
    </message>
    <message>
        <source>方案名不能含有“=”，也不能以“;”或“[”开头!</source>
        <translation>A scheme name cannot contain &quot;=&quot; or start with &quot;;&quot; or &quot;[&quot;!</translation>
    </message>
    <message>
        <source>字符编码错!</source>
        <translation>Invalid character code!</translation>
    </message>
    <message>
        <source>Sorry, 每次转换不能超过60个字符！</source>
        <translation>Sorry, at most 60 characters per encoding!</translation>
    </message>
    <message>
        <source>请在下方编辑框内填入相应字符或标识!</source>
        <translation>Please type the character or label in the box below!</translation>
    </message>
    <message>
        <source>字符或标识不能是空格，不能含有“=”，也不能以“;”或“[”开头!</source>
        <translation>A character or label cannot be a blank, contain &quot;=&quot; or start with &quot;;&quot; or &quot;[&quot;!</translation>
    </message>
    <message>
        <source>请首先单击左边相应图形进行编码。</source>
        <translation>First click the segments of the glyph on the left.</translation>
    </message>
    <message>
        <source>欢迎使用Zantrel之LED编码器！使用方法：</source>
        <translation>Welcome to the Zantrel LED encoder!
How to use it:</translation>
    </message>
    <message>
        <source>1. 选择所需LED类型（目前只支持 8段/14段/16段）；</source>
        <translation>1. Choose the LED type (8, 14 or 16
   segments);</translation>
    </message>
    <message>
        <source>2. 在相应类型段编码下方的编辑框内填入相应段在编码中的位置；</source>
        <translation>2. Under the segments of that type,
   enter each segment&apos;s bit position;</translation>
    </message>
    <message>
        <source>3. 选择编码数据的位数，&quot;4 Bits&quot;及&quot;8Bits&quot;，不同的编码方案</source>
        <translation>3. Choose the code width, &quot;4 Bits&quot;
   or &quot;8Bits&quot;; in every scheme</translation>
    </message>
    <message>
        <source>   在生成数据时，各段的位置编码都是0-15；</source>
        <translation>   the positions are numbered 0-15;</translation>
    </message>
    <message>
        <source>4. 选择生成编码的使用语言(C/ASM)，选ASM时，在旁边的编辑框</source>
        <translation>4. Choose the output language
   (C/ASM); for ASM, enter the data</translation>
    </message>
    <message>
        <source>    内填入相应数据定义指令，默认为 DB; 以及16进制数据描</source>
        <translation>   directive (DB by default) and</translation>
    </message>
    <message>
        <source>    述符，分前缀或后缀，如 0xFF,$FF,FFH等；</source>
        <translation>   the hex notation, prefix or
   suffix, e.g. 0xFF, $FF, FFH;</translation>
    </message>
    <message>
        <source>5. 单击&quot;Encoder&quot;生成编码；</source>
        <translation>5. Click &quot;Encoder&quot; for the codes;</translation>
    </message>
    <message>
        <source>6. 单击&quot;Copy&quot;将编码结果拷贝到粘贴板, 一切OK！</source>
        <translation>6. Click &quot;Copy&quot; to put them on the
   clipboard. Done!</translation>
    </message>
</context>
<context>
    <name>PlotCanvas</name>
    <message>
        <source>时间 (s)</source>
        <translation>Time (s)</translation>
    </message>
</context>
<context>
    <name>PortMonitor</name>
    <message>
        <source>加载驱动程序时出错!</source>
        <translation>Cannot start the capture agent!</translation>
    </message>
    <message>
        <source>驱动程序通讯错!</source>
        <translation>Lost contact with the capture agent!</translation>
    </message>
    <message>
        <source>过滤条件太长: %1</source>
        <translation>Filter too long: %1</translation>
    </message>
    <message>
        <source>%1 丢失:%2</source>
        <translation>%1 lost: %2</translation>
    </message>
    <message>
        <source>非法的缓冲长度!请重新设置或用默认值：64</source>
        <translation>Invalid buffer length! Enter another or use the default, 64</translation>
    </message>
    <message>
        <source>请填入正确的数值!</source>
        <translation>Please enter a valid number!</translation>
    </message>
</context>
<context>
    <name>PortMonitorPage</name>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>安装驱动</source>
        <translation>Load agent</translation>
    </message>
    <message>
        <source>卸载驱动</source>
        <translation>Unload agent</translation>
    </message>
    <message>
        <source>串口监视</source>
        <translation>Port Monitor</translation>
    </message>
    <message>
        <source>端口监视</source>
        <translation>Ports</translation>
    </message>
    <message>
        <source>串口:</source>
        <translation>Serial:</translation>
    </message>
    <message>
        <source>并口:</source>
        <translation>Parallel:</translation>
    </message>
    <message>
        <source>开始捕捉</source>
        <translation>Start capture</translation>
    </message>
    <message>
        <source>捕捉读操作</source>
        <translation>Log reads</translation>
    </message>
    <message>
        <source>捕捉写操作</source>
        <translation>Log writes</translation>
    </message>
    <message>
        <source>只显示读写操作</source>
        <translation>Reads/writes only</translation>
    </message>
    <message>
        <source>包含:</source>
        <translation>Include:</translation>
    </message>
    <message>
        <source>不包含:</source>
        <translation>Exclude:</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>捕捉到文件</source>
        <translation>Capture to file</translation>
    </message>
    <message>
        <source>保存数据</source>
        <translation>Save data</translation>
    </message>
    <message>
        <source>另存为..</source>
        <translation>Save as..</translation>
    </message>
    <message>
        <source>缓冲长度:</source>
        <translation>Length:</translation>
    </message>
    <message>
        <source>显示行数:</source>
        <translation>Max lines:</translation>
    </message>
    <message>
        <source>二进制显示</source>
        <translation>Hex view</translation>
    </message>
    <message>
        <source>自动滚动</source>
        <translation>Auto scroll</translation>
    </message>
    <message>
        <source>显示时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>显示命令</source>
        <translation>Command</translation>
    </message>
    <message>
        <source>显示结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>清空显示</source>
        <translation>Clear view</translation>
    </message>
    <message>
        <source>端口已被移除，不再监视: </source>
        <translation>Port removed, no longer watched: </translation>
    </message>
    <message>
        <source>Zantrel之---串口监视器</source>
        <translation>Zantrel --- Port Monitor</translation>
    </message>
    <message>
        <source>接收: 0</source>
        <translation>RX: 0</translation>
    </message>
    <message>
        <source>发送: 0</source>
        <translation>TX: 0</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Closed</translation>
    </message>
    <message>
        <source>无法监视端口</source>
        <translation>Cannot watch port </translation>
    </message>
    <message>
        <source>尚未安装驱动程序，请先安装驱动！</source>
        <translation>The capture agent is not loaded. Please load it first!</translation>
    </message>
    <message>
        <source>打开Log文件时出错!</source>
        <translation>Cannot open the log file!</translation>
    </message>
    <message>
        <source>写入文件时出错!</source>
        <translation>Cannot write the file!</translation>
    </message>
    <message>
        <source>文件已经存在，要覆盖它吗?</source>
        <translation>The file already exists. Overwrite it?</translation>
    </message>
    <message>
        <source>文件覆盖</source>
        <translation>Overwrite file</translation>
    </message>
    <message>
        <source>打开文件时出错!</source>
        <translation>Cannot open the file!</translation>
    </message>
</context>
<context>
    <name>ResistorBandLabels</name>
    <message>
        <source>黑</source>
        <translation>Blk</translation>
    </message>
    <message>
        <source>棕</source>
        <translation>Brn</translation>
    </message>
    <message>
        <source>红</source>
        <translation>Red</translation>
    </message>
    <message>
        <source>橙</source>
        <translation>Org</translation>
    </message>
    <message>
        <source>黄</source>
        <translation>Yel</translation>
    </message>
    <message>
        <source>绿</source>
        <translation>Grn</translation>
    </message>
    <message>
        <source>蓝</source>
        <translation>Blu</translation>
    </message>
    <message>
        <source>紫</source>
        <translation>Vio</translation>
    </message>
    <message>
        <source>灰</source>
        <translation>Gry</translation>
    </message>
    <message>
        <source>白</source>
        <translation>Wht</translation>
    </message>
    <message>
        <source>金</source>
        <translation>Gld</translation>
    </message>
    <message>
        <source>银</source>
        <translation>Slv</translation>
    </message>
    <message>
        <source>无</source>
        <translation>-</translation>
    </message>
</context>
<context>
    <name>ResistorBands</name>
    <message>
        <source>黑</source>
        <translation>Black</translation>
    </message>
    <message>
        <source>棕</source>
        <translation>Brown</translation>
    </message>
    <message>
        <source>红</source>
        <translation>Red</translation>
    </message>
    <message>
        <source>橙</source>
        <translation>Orange</translation>
    </message>
    <message>
        <source>黄</source>
        <translation>Yellow</translation>
    </message>
    <message>
        <source>绿</source>
        <translation>Green</translation>
    </message>
    <message>
        <source>蓝</source>
        <translation>Blue</translation>
    </message>
    <message>
        <source>紫</source>
        <translation>Violet</translation>
    </message>
    <message>
        <source>灰</source>
        <translation>Grey</translation>
    </message>
    <message>
        <source>白</source>
        <translation>White</translation>
    </message>
    <message>
        <source>金</source>
        <translation>Gold</translation>
    </message>
    <message>
        <source>银</source>
        <translation>Silver</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
</context>
<context>
    <name>RtCalcPage</name>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>欢迎使用Zantrel之 RT 转换器！使用方法：</source>
        <translation>Welcome to the Zantrel R-T converter!
How to use it:</translation>
    </message>
    <message>
        <source>1. 选择所用采样电路类型，分压电阻，采样精度；</source>
        <translation>1. Choose the divider circuit, its
   resistor and the ADC resolution;</translation>
    </message>
    <message>
        <source>2. 输入或从文件中读入数据；</source>
        <translation>2. Type the data or open a file;</translation>
    </message>
    <message>
        <source>3. 可以将输入的数据保存供以后使用;</source>
        <translation>3. The data can be saved for later;</translation>
    </message>
    <message>
        <source>4. 选择生成编码的使用语言(C/ASM)，选ASM时，在</source>
        <translation>4. Choose the output language (C/ASM);</translation>
    </message>
    <message>
        <source>    旁边的编辑框内填入相应数据定义指令，默认为</source>
        <translation>    for ASM, enter the data directive</translation>
    </message>
    <message>
        <source>    DB; 以及16进制数据描述符，分前缀或后缀，如</source>
        <translation>    beside it (DB by default) and the
    hex notation, prefix or suffix,</translation>
    </message>
    <message>
        <source>    0xFF,$FF,FFH等；</source>
        <translation>    e.g. 0xFF, $FF, FFH;</translation>
    </message>
    <message>
        <source>5. 单击&quot;计算&quot;生成编码；</source>
        <translation>5. Click &quot;Calculate&quot; for the table;</translation>
    </message>
    <message>
        <source>6. 单击&quot;复制&quot;将编码结果拷贝到粘贴板, 一切OK！</source>
        <translation>6. Click &quot;Copy&quot; to put it on the
   clipboard. Done!</translation>
    </message>
    <message>
        <source>RT值计算</source>
        <translation>R-T Table</translation>
    </message>
    <message>
        <source>Zantrel之---RT值计算</source>
        <translation>Zantrel --- R-T Table</translation>
    </message>
    <message>
        <source>传感器设定</source>
        <translation>Sensor</translation>
    </message>
    <message>
        <source>RT 温度--- 阻值表:</source>
        <translation>Temperature / resistance table:</translation>
    </message>
    <message>
        <source>打 开 ...</source>
        <translation>Open...</translation>
    </message>
    <message>
        <source>另存为...</source>
        <translation>Save as...</translation>
    </message>
    <message>
        <source>清  除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>温度自动递增</source>
        <translation>Auto step</translation>
    </message>
    <message>
        <source>度</source>
        <translation>°C</translation>
    </message>
    <message>
        <source>电路1</source>
        <translation>Circuit 1</translation>
    </message>
    <message>
        <source>电路2</source>
        <translation>Circuit 2</translation>
    </message>
    <message>
        <source>分压电阻：(单位: K欧)</source>
        <translation>Divider resistor (kΩ):</translation>
    </message>
    <message>
        <source>K欧</source>
        <translation>kΩ</translation>
    </message>
    <message>
        <source>采样精度</source>
        <translation>ADC resolution</translation>
    </message>
    <message>
        <source>AD通道键值计算</source>
        <translation>ADC keypad values</translation>
    </message>
    <message>
        <source>并联方式</source>
        <translation>Parallel</translation>
    </message>
    <message>
        <source>串联方式</source>
        <translation>Series</translation>
    </message>
    <message>
        <source>允许组合键(仅支持双键组合)</source>
        <translation>Key pairs (two keys at once)</translation>
    </message>
    <message>
        <source>计  算</source>
        <translation>Calculate</translation>
    </message>
    <message>
        <source>转换结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>C 格式</source>
        <translation>C</translation>
    </message>
    <message>
        <source>ASM 格式</source>
        <translation>ASM</translation>
    </message>
    <message>
        <source>计 算</source>
        <translation>Calculate</translation>
    </message>
    <message>
        <source>帮 助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>复 制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>温度</source>
        <translation>Temp.</translation>
    </message>
    <message>
        <source>阻值(K欧)</source>
        <translation>R (kΩ)</translation>
    </message>
    <message>
        <source>打开 R-T 数据文件</source>
        <translation>Open R-T data file</translation>
    </message>
    <message>
        <source>保存 R-T 数据文件</source>
        <translation>Save R-T data file</translation>
    </message>
    <message>
        <source>文件已经存在，要覆盖它吗?</source>
        <translation>The file already exists. Overwrite it?</translation>
    </message>
    <message>
        <source>文件覆盖</source>
        <translation>Overwrite file</translation>
    </message>
    <message>
        <source>写入文件时出错!</source>
        <translation>Cannot write the file!</translation>
    </message>
    <message>
        <source>打开文件时出错!</source>
        <translation>Cannot open the file!</translation>
    </message>
    <message>
        <source>请正确填写温度步长!</source>
        <translation>Please enter a valid temperature step!</translation>
    </message>
    <message>
        <source>请正确填写电阻值!</source>
        <translation>Please enter a valid resistance!</translation>
    </message>
    <message>
        <source>请正确填写温度值!</source>
        <translation>Please enter a valid temperature!</translation>
    </message>
    <message>
        <source>请选择分压电阻值!</source>
        <translation>Please choose the divider resistor!</translation>
    </message>
    <message>
        <source>请正确填写分压电阻值!</source>
        <translation>Please enter a valid divider resistance!</translation>
    </message>
</context>
<context>
    <name>SerialMessages</name>
    <message>
        <source>错误的起始地址!请用十六进制表示!</source>
        <translation>Invalid start address! Enter it in hexadecimal!</translation>
    </message>
    <message>
        <source>数据长度错!十六进制前面加&apos;0x&apos;表示!</source>
        <translation>Invalid data length! Prefix hexadecimal with &apos;0x&apos;!</translation>
    </message>
    <message>
        <source>数据长度不能为0!</source>
        <translation>The data length cannot be 0!</translation>
    </message>
    <message>
        <source>错误的块首标志!请用十六进制表示!</source>
        <translation>Invalid head mark! Enter it in hexadecimal!</translation>
    </message>
    <message>
        <source>错误的块尾标志!请用十六进制表示!</source>
        <translation>Invalid tail mark! Enter it in hexadecimal!</translation>
    </message>
    <message>
        <source>0条变量被添加! 目前只支持由ImageCraft C (ICC) 编译器产生的map文件！</source>
        <translation>0 variables added! Only map files of the ImageCraft C (ICC) compiler are supported!</translation>
    </message>
    <message>
        <source>%1条变量被添加! </source>
        <translation>%1 variables added! </translation>
    </message>
    <message>
        <source>打开串口时出错!</source>
        <translation>Cannot open the port!</translation>
    </message>
    <message>
        <source>设置串口时出错!</source>
        <translation>Cannot set up the port!</translation>
    </message>
    <message>
        <source>%1/%2 字节 %3%</source>
        <translation>%1/%2 bytes %3%</translation>
    </message>
    <message>
        <source> 剩余 %1:%2</source>
        <translation> left %1:%2</translation>
    </message>
    <message>
        <source>打开文件时出错!</source>
        <translation>Cannot open the file!</translation>
    </message>
    <message>
        <source>变量长度: </source>
        <translation>Length: </translation>
    </message>
    <message>
        <source>位掩码(HEX)：</source>
        <translation>Bit mask (HEX):</translation>
    </message>
    <message>
        <source>数组长度: </source>
        <translation>Array length: </translation>
    </message>
    <message>
        <source>程序产生异常！请检查输入数据的合理性！</source>
        <translation>Something went wrong. Please check that the input makes sense.</translation>
    </message>
    <message>
        <source>缺少变量名!</source>
        <translation>The variable needs a name!</translation>
    </message>
    <message>
        <source>错误的偏移量!</source>
        <translation>Invalid offset!</translation>
    </message>
    <message>
        <source>字节数错误!</source>
        <translation>Invalid number of bytes!</translation>
    </message>
    <message>
        <source>错误的掩码值!</source>
        <translation>Invalid mask!</translation>
    </message>
</context>
<context>
    <name>SerialTerminalPage</name>
    <message>
        <source>内存起始地址(HEX)</source>
        <translation>Memory start (HEX)</translation>
    </message>
    <message>
        <source>打开MAP时出错!
</source>
        <translation>Cannot open the map file!
</translation>
    </message>
    <message>
        <source>变量添加</source>
        <translation>Variables added</translation>
    </message>
    <message>
        <source>请在发送数据区键入要添加的命令（每行对应一个命令），然后点击“添加”。</source>
        <translation>Type the commands to add in the send area (one per line), then click &quot;Add&quot;.</translation>
    </message>
    <message>
        <source>请在发送数据区键入要添加的命令（每行对应一个命令），然后点击“替换”。</source>
        <translation>Type the commands in the send area (one per line), then click &quot;Replace&quot;.</translation>
    </message>
    <message>
        <source>打开串口</source>
        <translation>Open port</translation>
    </message>
    <message>
        <source>通讯内容</source>
        <translation>Traffic</translation>
    </message>
    <message>
        <source>串口:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>可直接键入设备路径，如 /dev/pts/3、/dev/rfcomm0</source>
        <translation>You can type a device path, e.g. /dev/pts/3 or /dev/rfcomm0</translation>
    </message>
    <message>
        <source>波特率:</source>
        <translation>Baud:</translation>
    </message>
    <message>
        <source>数据位:</source>
        <translation>Data:</translation>
    </message>
    <message>
        <source>停止位:</source>
        <translation>Stop:</translation>
    </message>
    <message>
        <source>校验:</source>
        <translation>Parity:</translation>
    </message>
    <message>
        <source>流控:</source>
        <translation>Flow:</translation>
    </message>
    <message>
        <source>超时设置(ms):读</source>
        <translation>Timeout (ms): R</translation>
    </message>
    <message>
        <source>写</source>
        <translation>W</translation>
    </message>
    <message>
        <source>最大行数:</source>
        <translation>Max lines:</translation>
    </message>
    <message>
        <source>保存历史数据</source>
        <translation>Save history</translation>
    </message>
    <message>
        <source>接收内容：</source>
        <translation>Received:</translation>
    </message>
    <message>
        <source>自动滚动</source>
        <translation>Auto scroll</translation>
    </message>
    <message>
        <source>停止刷新</source>
        <translation>Freeze</translation>
    </message>
    <message>
        <source>二进制方式</source>
        <translation>Hex dump</translation>
    </message>
    <message>
        <source>计数复位</source>
        <translation>Reset counts</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>发送数据：</source>
        <translation>Send:</translation>
    </message>
    <message>
        <source>二进制发送</source>
        <translation>Send hex</translation>
    </message>
    <message>
        <source>自动清屏</source>
        <translation>Auto clear</translation>
    </message>
    <message>
        <source>停止发送</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>发送文件</source>
        <translation>Send file</translation>
    </message>
    <message>
        <source>编码:</source>
        <translation>Text:</translation>
    </message>
    <message>
        <source>发送和显示文本所用的字符编码</source>
        <translation>Character encoding of the text sent and shown</translation>
    </message>
    <message>
        <source>手动发送</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>定时发送</source>
        <translation>Timed</translation>
    </message>
    <message>
        <source>毫秒</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>发  送</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>交互方式</source>
        <translation>Interactive</translation>
    </message>
    <message>
        <source>主发方</source>
        <translation>Master</translation>
    </message>
    <message>
        <source>循环发送</source>
        <translation>Repeat</translation>
    </message>
    <message>
        <source>交互命令</source>
        <translation>Commands</translation>
    </message>
    <message>
        <source>收到的指令</source>
        <translation>Received command</translation>
    </message>
    <message>
        <source>应答数据</source>
        <translation>Answer</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>替换</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Del</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>变量监视</source>
        <translation>Variables</translation>
    </message>
    <message>
        <source>数据内容</source>
        <translation>Data</translation>
    </message>
    <message>
        <source>普通数据</source>
        <translation>Plain</translation>
    </message>
    <message>
        <source>变量组合</source>
        <translation>Var. group</translation>
    </message>
    <message>
        <source>内存映射</source>
        <translation>Mem. map</translation>
    </message>
    <message>
        <source>内存起始地址(0x)</source>
        <translation>Memory start (0x)</translation>
    </message>
    <message>
        <source>固定字节数</source>
        <translation>Fixed length</translation>
    </message>
    <message>
        <source>数据块首标识:</source>
        <translation>Head mark:</translation>
    </message>
    <message>
        <source>数据块尾标识:</source>
        <translation>Tail mark:</translation>
    </message>
    <message>
        <source>字符串式变量(值)</source>
        <translation>Text values</translation>
    </message>
    <message>
        <source>分隔符(回车\n)</source>
        <translation>Separator (\n)</translation>
    </message>
    <message>
        <source>应 用</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>帮 助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>修改</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>读MAP</source>
        <translation>Map...</translation>
    </message>
    <message>
        <source>读ELF</source>
        <translation>ELF...</translation>
    </message>
    <message>
        <source>曲线</source>
        <translation>Plot</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>关闭串口</source>
        <translation>Close port</translation>
    </message>
    <message>
        <source>接收: %1 丢失: %2</source>
        <translation>RX: %1 lost: %2</translation>
    </message>
    <message>
        <source>接收: %1</source>
        <translation>RX: %1</translation>
    </message>
    <message>
        <source>发送: %1</source>
        <translation>TX: %1</translation>
    </message>
    <message>
        <source>串口调试</source>
        <translation>Serial</translation>
    </message>
    <message>
        <source>通讯出错！</source>
        <translation>Communication error!</translation>
    </message>
    <message>
        <source>写入记录文件时出错!
</source>
        <translation>Cannot write the history file!
</translation>
    </message>
    <message>
        <source>Zantrel之---串口调试器</source>
        <translation>Zantrel --- Serial Terminal</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Closed</translation>
    </message>
    <message>
        <source>串口已打开，要退出吗？</source>
        <translation>The port is open. Quit anyway?</translation>
    </message>
    <message>
        <source>无可用串口!</source>
        <translation>No serial port available!</translation>
    </message>
    <message>
        <source>请正确设置间隔时间!</source>
        <translation>Please set a valid interval!</translation>
    </message>
    <message>
        <source>停  止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>开  始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>请先选择要发送的文件!</source>
        <translation>Please choose the file to send first!</translation>
    </message>
    <message>
        <source> 已停止</source>
        <translation> stopped</translation>
    </message>
    <message>
        <source>请设置正确的间隔时间!</source>
        <translation>Please set a valid interval!</translation>
    </message>
    <message>
        <source>请填入正确的毫秒数</source>
        <translation>Please enter a valid number of milliseconds</translation>
    </message>
    <message>
        <source>请填入正确的行数</source>
        <translation>Please enter a valid number of lines</translation>
    </message>
    <message>
        <source>打开记录文件时出错!请重新设置
</source>
        <translation>Cannot open the history file! Please choose another
</translation>
    </message>
    <message>
        <source>通讯内容/保存到: </source>
        <translation>Traffic / saved to: </translation>
    </message>
</context>
<context>
    <name>SymbolImporter</name>
    <message>
        <source>读取文件时出错!</source>
        <translation>Cannot read the file!</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>正在读取 </source>
        <translation>Reading </translation>
    </message>
</context>
<context>
    <name>SymbolPicker</name>
    <message>
        <source>……还有%1条说明</source>
        <translation>… and %1 more notes</translation>
    </message>
</context>
<context>
    <name>SymbolPickerDialog</name>
    <message>
        <source>选择变量 - </source>
        <translation>Choose variables - </translation>
    </message>
    <message>
        <source>按名称筛选</source>
        <translation>Filter by name</translation>
    </message>
    <message>
        <source>全部内存</source>
        <translation>All memories</translation>
    </message>
    <message>
        <source>全选显示的</source>
        <translation>Check shown</translation>
    </message>
    <message>
        <source>不选显示的</source>
        <translation>Uncheck shown</translation>
    </message>
    <message>
        <source>确   定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取   消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>显示%1个，共%2个，已选%3个</source>
        <translation>%1 shown of %2, %3 checked</translation>
    </message>
</context>
<context>
    <name>SymbolTableModel</name>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>长度</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>内存</source>
        <translation>Memory</translation>
    </message>
</context>
<context>
    <name>Symbols</name>
    <message>
        <source>%1 的成员和元素多于 %2 个，只列出了前 %2 个</source>
        <translation>%1 has more than %2 members and elements; only the first %2 are listed</translation>
    </message>
    <message>
        <source>位域 %1 没有列出：它不占整字节</source>
        <translation>Bit field %1 is not listed: it does not fill whole bytes</translation>
    </message>
    <message>
        <source>打开文件时出错! %1%2</source>
        <translation>Cannot open the file! %1%2</translation>
    </message>
    <message>
        <source>不是ELF文件: %1文件开头没有ELF标记</source>
        <translation>Not an ELF file: %1the file does not start with the ELF mark</translation>
    </message>
    <message>
        <source>ELF文件已损坏，无法读取: %1%2</source>
        <translation>The ELF file is damaged and cannot be read: %1%2</translation>
    </message>
    <message>
        <source>ELF文件中没有符号表（已经strip过）: %1请选用链接器直接生成、未经strip的ELF文件</source>
        <translation>The ELF file has no symbol table (it was stripped): %1choose the ELF file the linker wrote, before strip</translation>
    </message>
    <message>
        <source>文件中没有可用的数据变量或常量: %1</source>
        <translation>The file holds no data variables or constants: %1</translation>
    </message>
    <message>
        <source>既不是ELF文件，也不是GNU ld生成的map文件: %1没有找到&quot;Linker script and memory map&quot;</source>
        <translation>Neither an ELF file nor a GNU ld map file: %1&quot;Linker script and memory map&quot; not found</translation>
    </message>
    <message>
        <source>ELF文件中没有调试信息，只能读出名称、地址和长度；要得到类型，请用 -g 编译</source>
        <translation>The ELF file has no debug information, so only names, addresses and sizes are known; compile with -g to get types</translation>
    </message>
    <message>
        <source>ELF文件的调试信息是STABS格式，只能读出名称、地址和长度；要得到类型，avr-gcc 请用 -gdwarf-2 或 -gdwarf-4 编译</source>
        <translation>The ELF file&apos;s debug information is STABS, so only names, addresses and sizes are known; to get types, compile with avr-gcc -gdwarf-2 or -gdwarf-4</translation>
    </message>
    <message>
        <source>map文件不含类型和静态变量；没有用 -fdata-sections 编译时，长度是到下一个符号的距离</source>
        <translation>A map file has no types and no statics; without -fdata-sections a size is the distance to the next symbol</translation>
    </message>
    <message>
        <source>变量添加</source>
        <translation>Variables added</translation>
    </message>
    <message>
        <source>%1字节的整数：页面只能显示1、2、4字节的整数</source>
        <translation>%1-byte integer: the page shows integers of 1, 2 or 4 bytes only</translation>
    </message>
    <message>
        <source>%1字节的浮点数：页面只能显示4字节和8字节的浮点数</source>
        <translation>%1-byte float: the page shows floats of 4 or 8 bytes only</translation>
    </message>
    <message>
        <source>%1字节：比一帧最多的%2字节还长</source>
        <translation>%1 bytes: longer than the largest frame of %2 bytes</translation>
    </message>
    <message>
        <source>大端字节序的数值：页面按小端字节序解码</source>
        <translation>Big-endian number: the page decodes little-endian</translation>
    </message>
    <message>
        <source>地址 %1 低于内存起始地址 %2</source>
        <translation>Address %1 is below the memory start %2</translation>
    </message>
    <message>
        <source>地址 %1 超出了偏移量的范围</source>
        <translation>Address %1 is beyond the offset range</translation>
    </message>
    <message>
        <source>%1条变量被添加! </source>
        <translation>%1 variables added! </translation>
    </message>
    <message>
        <source>%1个符号不能作为变量显示:</source>
        <translation>%1 symbols cannot be shown as variables:</translation>
    </message>
    <message>
        <source>……还有%1个</source>
        <translation>… and %1 more</translation>
    </message>
</context>
<context>
    <name>TfrmMain</name>
    <message>
        <source>接收: 0</source>
        <translation>RX: 0</translation>
    </message>
    <message>
        <source>发送: 0</source>
        <translation>TX: 0</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Closed</translation>
    </message>
    <message>
        <source>Zantrel —— 单片机开发小工具集

Zantrel 把单片机固件开发中天天要用、却又总要临时找工具或手算的几件小事，收进了一个窗口。程序不写注册表，所有设置都保存在 zantrel.INI 一个文件里：程序所在的文件夹可写时，它就在程序旁边，连同程序拷走即可使用；程序装在系统目录（如 /usr/bin）时，它在 ~/.config/zantrel/zantrel.INI（设了 XDG_CONFIG_HOME 时在其下的 zantrel 文件夹）；用 --settings 文件名 启动时就用那个文件。

一、AD 查表计算（RT值计算）
  · 由热敏电阻的温度-阻值表，计算固件查表用的 AD 转换值；
  · 两种分压电路，看图选择；分压电阻阻值可自行设定；
  · 支持 8 位和 10 位 AD 分辨率；
  · 结果可输出为汇编或 C 语言格式，一键复制到剪贴板；
  · AD 键盘计算：按键并联或串联分压，可计算单键及双键组合的 AD 值，此时表格的“温度”一栏填写按键编号。

二、LED 编码器
  · 支持 7 段、14 段和 16 段 LED 数码管；
  · 字形可用鼠标点选各段自行定义，各段在代码中的位序也可自定义，并可保存为方案；
  · 可生成 8 位编码，也可生成 4 位编码，适用于只有四根公共线的驱动芯片；
  · 输出汇编或 C 语言格式。

三、色环电阻识别
  · 支持四色环和五色环电阻；
  · 依次点击各环的颜色，即刻显示阻值和精度。

四、HEX/BIN 工具
  · Intel HEX 文件与二进制文件互相转换；
  · HEX 或二进制文件转为 C 语言或汇编语言的数据表；
  · 三种 CRC 校验算法（CRC-16 两种多项式及 CRC-32）；
  · HEX 文件与读回的二进制映像逐字节比较，未用字节的填充值不同也计为差异。

五、串口调试器
  · 手动或定时发送文本、十六进制数据或文件；
  · 内存映射：按类型解析变量，以十进制、十六进制或二进制显示，变量可从 ICC 的 map 文件读取；
  · 定长帧或以帧头/帧尾标记的数据帧；
  · 文本变量组，格式如 Var1=1111#var2=2222#var3=333.333；
  · 文本或二进制（十六进制）显示，自动滚屏，可设最大显示行数；
  · 主机/从机命令交互，从机可按收到的命令自动应答，支持超时设置；
  · 通信历史可保存到文件。

六、串口监视器
  · 监视选定的串口和并口，不占用端口，其他程序照常使用；
  · 可同时监视多个端口，支持过滤；
  · 监视结果可保存，也可直接记录到文件。

七、HEX 文件编辑器
  · 在地址上命名常量和变量，可手工输入，也可从 map 文件读取；
  · 以十进制查看和修改其字节，修改结果写回 Intel HEX 文件；
  · 适用于程序文件和 EEPROM 文件，变量定义可保存为工程。
</source>
        <translation>Zantrel — a toolbox for microcontroller firmware

Zantrel gathers in one window the small jobs of firmware development that come up every day and otherwise mean hunting for a tool or working by hand. Every setting is kept in one file, zantrel.INI. When the program&apos;s folder is writable the file sits beside the program, so both can be copied elsewhere and used there; when the program is installed in a system folder (such as /usr/bin) it is ~/.config/zantrel/zantrel.INI (the zantrel folder under XDG_CONFIG_HOME when that is set); started with --settings FILE, it uses that file.

1. ADC tables (R-T Table)
  · From a thermistor&apos;s temperature/resistance table, computes the ADC values firmware looks up;
  · two divider circuits, chosen from a picture; the divider resistor can be set;
  · 8-bit and 10-bit ADC resolution;
  · output as assembler or C, copied to the clipboard with one click;
  · ADC keypads: keys in parallel or in series, values of single keys and of two-key combinations; the &quot;Temp.&quot; column then holds the key numbers.

2. LED encoder
  · 7-, 14- and 16-segment LED displays;
  · glyphs are drawn by clicking segments, the bit position of each segment can be chosen, and both can be saved as schemes;
  · 8-bit codes, or 4-bit codes for driver chips with only four common lines;
  · output as assembler or C.

3. Resistor colour code
  · resistors with four or five bands;
  · click each band&apos;s colour and see the value and tolerance at once.

4. HEX/BIN tools
  · Intel HEX to binary and back;
  · HEX or binary files to C or assembler data tables;
  · three CRCs (CRC-16 with two polynomials, and CRC-32);
  · byte-by-byte comparison of a HEX file with a read-back binary image; a different fill value in unused bytes counts as a difference.

5. Serial terminal
  · sends text, hex data or files, by hand or on a timer;
  · memory map: decodes variables by type and shows them in decimal, hex or binary; variables can be read from an ICC map file;
  · fixed-length frames, or frames marked by a head and a tail;
  · text variable groups such as Var1=1111#var2=2222#var3=333.333;
  · text or binary (hex) view, auto-scroll, a settable maximum number of lines;
  · master/slave commands: as a slave it answers the commands it receives, with a time-out;
  · the communication history can be saved to a file.

6. Port monitor
  · watches the chosen serial and parallel ports without taking them: other programs use them as usual;
  · several ports at once, with filters;
  · the capture can be saved, or written straight to a file.

7. HEX file editor
  · names constants and variables at addresses, typed in or read from a map file;
  · views and changes their bytes in decimal and writes the changes back into the Intel HEX file;
  · for program and EEPROM files; the definitions can be saved as projects.
</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>
本次使用的设置文件：</source>
        <translation>
Settings file in use: </translation>
    </message>
    <message>
        <source>界面语言：</source>
        <translation>Language:</translation>
    </message>
    <message>
        <source>更改在下次启动时生效。</source>
        <translation>Takes effect at the next start.</translation>
    </message>
    <message>
        <source>Zantrel之---串口调试</source>
        <translation>Zantrel --- Serial Terminal</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
</context>
<context>
    <name>TfrmVar</name>
    <message>
        <source>编号：</source>
        <translation>No.:</translation>
    </message>
    <message>
        <source>变量名：</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>数据类型：</source>
        <translation>Type:</translation>
    </message>
    <message>
        <source>偏移量(HEX)：</source>
        <translation>Offset (HEX):</translation>
    </message>
    <message>
        <source>显示方式：</source>
        <translation>Show as:</translation>
    </message>
    <message>
        <source>十六进制</source>
        <translation>Hex</translation>
    </message>
    <message>
        <source>十进制</source>
        <translation>Decimal</translation>
    </message>
    <message>
        <source>二进制</source>
        <translation>Binary</translation>
    </message>
    <message>
        <source>监视该变量</source>
        <translation>Watch it</translation>
    </message>
    <message>
        <source>确   定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取   消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>VariablePlotWindow</name>
    <message>
        <source>变量曲线</source>
        <translation>Variable plot</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>导出CSV...</source>
        <translation>Export CSV...</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Resume</translation>
    </message>
</context>
<context>
    <name>Zantrel</name>
    <message>
        <source>程序产生异常！请检查输入数据的合理性！</source>
        <translation>Something went wrong. Please check that the input makes sense.</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>ZantrelApplication</name>
    <message>
        <source>程序产生异常！请检查输入数据的合理性！</source>
        <translation>Something went wrong. Please check that the input makes sense.</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
</context>
</TS>
