#include "sources/text/AdvertisingLines.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace {

// One text per row. Rows marked "ours" name invented sites; none of them contains "@", so the
// reader's "@@@" paragraph marker never loses a character to them. The literal rows are kept
// byte for byte, including their trailing spaces and no-break spaces (U+00A0).
constexpr std::string_view kRows[] = {
    "【青岚书院 www.qinglansy.com】首发，第一时间更新！",  // 1 (ours: advertising line)
    // 2: a hidden list of other novels that follows a site's page navigation
    "上一章目 录下一章搜索小说:喜欢这部小说的人也喜欢:</span><span s"
    "tyle=\"display:none\">武动乾坤斗破苍穹遮天吞噬星空凡人修仙传傲"
    "世九重天百炼成仙仙逆医道官途官术异世邪君天才相师神印王座修仙狂徒永生官仙校花的贴"
    "身高手黑道特种兵天才医生光明纪元杀神将夜从零开始暧昧高手剑道独尊官途天珠变龙在边"
    "缘重生之贼行天下宠魅成神圣王校园超级霸主求魔重生之红星传奇全职高手最终进化官家异"
    "界全职业大师一等家丁大周皇族官神长生不死重生于康熙末年网游之天下无双道极品太子爷"
    "异能古董商最强弃少花门太子超级医生末日蟑螂圣狱异界艳修官路弯弯首席御医锦衣夜行带"
    "着农场混异界七界传说异世傲天网游之无限秒杀校园极品公子明宦之风流无边修真世界召唤"
    "万岁亡灵法师末世行混混小子江湖行武逆乾坤修神外传超级基因优化液唐伯虎现代寻芳记轮"
    "回1984重生之衙内超级教练异世灵武天下吞噬苍穹全能奇才神煌误入官场特种兵争霸在"
    "明清校花的贴身保镖战皇华山仙门超级兵王重生之玩转魔兽世界超级农民网游之邪龙逆天异"
    "界职业玩家唐门高手在异世官之图俏皮丫头杀手房东俏房客异世药王独步天下龙骑战机网游"
    "之射破苍穹无限升级契约流黄金瞳宋起波斯湾不朽丹神小小魔王左道旁门天生神医九项全能"
    "神霄煞仙大艺术家古武少年护花高手在都市赤城养个女鬼当老婆死灵术士闯异界都市征服赤"
    "炼苍穹贴身高手异世医仙宰执天下极道特种兵都市之雄田园大唐极品都市太子召唤千军风驭"
    "末世之黑暗召唤师哥几个,走着异世封神榜权财真灵九变暗黑破坏神之毁灭魔法师莱恩传都"
    "市无敌特种兵鸿蒙之始随风飘我的美女老师红色仕途希灵帝国医道无双墨门飞甲衡天记无限"
    "修仙数据散修佞七界第一仙网游之巅峰法师无尽剑装罪恶之城丹武乾坤圣堂少年药王武神煮"
    "酒点江山抗战之红色警戒重生为官生化末世的幸福生活校园全能高手易筋经赤血龙骑问镜我"
    "的老婆是公主不灭武尊网游之抢先半步大亨万岁剑傲重生九流闲人云的抗日临高启明灭运图"
    "录校园修仙超级科技强国流浪仙人都市藏娇网游之战御天下智能工厂神匠职业领主重生之百"
    "将图造神逆天成神殖装超级黄金手重生死士末世求生录暗黑之骷髅王无上皇座黑暗血时代龙"
    "组特工天元神诀少女契约之书穿越清朝当皇帝仙河风暴创世霸神重生之资源大亨无尽武装斗"
    "神魔界的女婿</span>",
    "【飞鸿小说网 ｗｗｗ．ｆｅｉｈｏｎｇｘｓ．ｏｒｇ】首发，第一时间更新！",  // 3 (ours: advertising line)
    "【听雨轩 www。tingyuxuan。la】首发，第一时间更新！",                     // 4 (ours: advertising line)
    "【千叶书库 www_qianyesk_net】首发，第一时间更新！",                      // 5 (ours: advertising line)
    "【松风阅读 http://wap.songfengyd.info】首发，第一时间更新！",            // 6 (ours: advertising line)
    "温馨提示：亲爱的书友,强烈建议您,方便下次从本章继续阅读!（喜欢本书,请点击推荐给其他书友一起分享!）",  // 7
    "【长歌文学 www点changgewx点me】首发，第一时间更新！",  // 8 (ours: advertising line)
    "一秒记住【墨竹文学】ｗｗｗ．ｍｏｚｈｕｗｘ．ｎｅｔ，为您提供最快的小说更新。",  // 9 (ours: advertising
                                                                                     // line)
    "一秒记住【云梦阁】m。yunmengge。cc，为您提供最快的小说更新。",          // 10 (ours: advertising line)
    "一秒记住【星河中文网】www_xinghezw_com，为您提供最快的小说更新。",      // 11 (ours: advertising line)
    "一秒记住【白鹿小说】http://www.bailuxs.com，为您提供最快的小说更新。",  // 12 (ours: advertising line)
    "一秒记住【紫竹书屋】www点zizhusw点tw，为您提供最快的小说更新。",        // 13 (ours: advertising line)
    "一秒记住【鱼书网】www.yushu8.com，为您提供最快的小说更新。",            // 14 (ours: advertising line)
    "请记住本站域名：ｗｗｗ．ｑｉｎｇｌａｎｓｙ．ｃｏｍ，青岚书院手机版同步更新",  // 15 (ours: advertising
                                                                                   // line)
    "请记住本站域名：www。feihongxs。org，飞鸿小说网手机版同步更新",         // 16 (ours: advertising line)
    "欢迎您访问UC中文网,7×24小时不间断超速小说更新！注册为本站会员",         // 17
    "请记住本站域名：www_tingyuxuan_la，听雨轩手机版同步更新",               // 18 (ours: advertising line)
    "请记住本站域名：http://www.qianyesk.net，千叶书库手机版同步更新",       // 19 (ours: advertising line)
    "请记住本站域名：wap点songfengyd点info，松风阅读手机版同步更新",         // 20 (ours: advertising line)
    "请记住本站域名：www.changgewx.me，长歌文学手机版同步更新",              // 21 (ours: advertising line)
    "墨竹文学（www。mozhuwx。net）无弹窗，更新最快！",                       // 22 (ours: advertising line)
    "云梦阁（m_yunmengge_cc）无弹窗，更新最快！",                            // 23 (ours: advertising line)
    "星河中文网（http://www.xinghezw.com）无弹窗，更新最快！",               // 24 (ours: advertising line)
    "白鹿小说（www点bailuxs点com）无弹窗，更新最快！",                       // 25 (ours: advertising line)
    "紫竹书屋（www.zizhusw.tw）无弹窗，更新最快！",                          // 26 (ours: advertising line)
    "鱼书网（ｗｗｗ．ｙｕｓｈｕ８．ｃｏｍ）无弹窗，更新最快！",              // 27 (ours: advertising line)
    "本书由青岚书院首发，请勿转载！网址：www。qinglansy。com",               // 28 (ours: advertising line)
    "本书由飞鸿小说网首发，请勿转载！网址：www_feihongxs_org",               // 29 (ours: advertising line)
    "本书由听雨轩首发，请勿转载！网址：http://www.tingyuxuan.la",            // 30 (ours: advertising line)
    "本书由千叶书库首发，请勿转载！网址：www点qianyesk点net",                // 31 (ours: advertising line)
    "本书由松风阅读首发，请勿转载！网址：wap.songfengyd.info",               // 32 (ours: advertising line)
    "一秒记住【】/manghuangji为您提供精彩小说阅读。",                        // 33
    "本书由长歌文学首发，请勿转载！网址：ｗｗｗ．ｃｈａｎｇｇｅｗｘ．ｍｅ",  // 34 (ours: advertising line)
    "天才一秒记住墨竹文学：www_mozhuwx_net",                                 // 35 (ours: advertising line)
    "天才一秒记住云梦阁：http://m.yunmengge.cc",                             // 36 (ours: advertising line)
    "天才一秒记住星河中文网：www点xinghezw点com",                            // 37 (ours: advertising line)
    "一秒记住/manghuangji为您提供精彩小说阅读。",                            // 38
    "天才一秒记住白鹿小说：www.bailuxs.com",                                 // 39 (ours: advertising line)
    "天才一秒记住紫竹书屋：ｗｗｗ．ｚｉｚｈｕｓｗ．ｔｗ",                    // 40 (ours: advertising line)
    "天才一秒记住鱼书网：www。yushu8。com",                                  // 41 (ours: advertising line)
    "手机用户请浏览www_qinglansy_com阅读，更优质的阅读体验。",               // 42 (ours: advertising line)
    "〖启蒙书网∷更新快∷无弹窗∷纯文字∷ w〗",                                  // 43
    "手机用户请浏览http://www.feihongxs.org阅读，更优质的阅读体验。",        // 44 (ours: advertising line)
    "手机用户请浏览www点tingyuxuan点la阅读，更优质的阅读体验。",             // 45 (ours: advertising line)
    "手机用户请浏览www.qianyesk.net阅读，更优质的阅读体验。",                // 46 (ours: advertising line)
    "ξ百度搜索:ξ新世纪ξ淼ξ说ξ网ξ////",                                       // 47
    "(欢迎您来您的支持，就是我最大的动力。)",                                // 48
    "手机用户请浏览ｗａｐ．ｓｏｎｇｆｅｎｇｙｄ．ｉｎｆｏ阅读，更优质的阅读体验。",  // 49 (ours: advertising
                                                                                     // line)
    "一秒记住/manghuangji为您提供精彩阅读。",                                        // 50
    "手机用户请浏览www。changgewx。me阅读，更优质的阅读体验。",              // 51 (ours: advertising line)
    "未完待续，阅读章节请访问： 手机访问：",                                 // 52
    "喜欢本书请收藏墨竹文学（http://www.mozhuwx.net），更新速度全网最快。",  // 53 (ours: advertising line)
    "喜欢本书请收藏云梦阁（m点yunmengge点cc），更新速度全网最快。",          // 54 (ours: advertising line)
    "喜欢本书请收藏星河中文网（www.xinghezw.com），更新速度全网最快。",      // 55 (ours: advertising line)
    "喜欢本书请收藏白鹿小说（ｗｗｗ．ｂａｉｌｕｘｓ．ｃｏｍ），更新速度全网最快。",  // 56 (ours: advertising
                                                                                     // line)
    "喜欢本书请收藏紫竹书屋（www。zizhusw。tw），更新速度全网最快。",        // 57 (ours: advertising line)
    "喜欢本书请收藏鱼书网（www_yushu8_com），更新速度全网最快。",            // 58 (ours: advertising line)
    "<span style=\"display:none\">青岚书院http://www.qinglansy.com</span>",  // 59 (ours: advertising line)
    "<span style=\"display:none\">飞鸿小说网www点feihongxs点org</span>",     // 60 (ours: advertising line)
    "<span style=\"display:none\">听雨轩www.tingyuxuan.la</span>",           // 61 (ours: advertising line)
    "<span style=\"display:none\">千叶书库ｗｗｗ．ｑｉａｎｙｅｓｋ．ｎｅｔ</span>",  // 62 (ours: advertising
                                                                                     // line)
    "〖∷更新快∷无弹窗∷纯文字∷ www.〗",                                               // 63
    "<span style=\"display:none\">松风阅读wap。songfengyd。info</span>",  // 64 (ours: advertising line)
    "<span style=\"display:none\">长歌文学www_changgewx_me</span>",       // 65 (ours: advertising line)
    "<レ★★レ水印广告测试 水印广告测试",                                   // 66
    "ＱｉＮｇＬａＮｓＹ",                                          // 67 (ours: bare site word or address)
    "爬^书^网\u00A0\u00A0,本章节由\"爬书网\"首发",                 // 68
    "看最新章节请到墨竹文学：www点mozhuwx点net",                   // 69 (ours: advertising line)
    "看最新章节请到云梦阁：m.yunmengge.cc",                        // 70 (ours: advertising line)
    "看最新章节请到星河中文网：ｗｗｗ．ｘｉｎｇｈｅｚｗ．ｃｏｍ",  // 71 (ours: advertising line)
    "〖∷更新快∷无弹窗∷纯文字∷ 〗",                                 // 72
    "〖∷更新快∷无弹窗∷纯文字∷〗",                                  // 73
    "〖∷更新快∷无弹窗∷纯文字∷ ",                                   // 74
    "看最新章节请到白鹿小说：www。bailuxs。com",                   // 75 (ours: advertising line)
    "爬^书^网 ,本章节由首发",                                      // 76
    "看最新章节请到紫竹书屋：www_zizhusw_tw",                      // 77 (ours: advertising line)
    "看最新章节请到鱼书网：http://www.yushu8.com",                 // 78 (ours: advertising line)
    "青岚书院提醒您：本站网址www点qinglansy点com，记得收藏哦~",    // 79 (ours: advertising line)
    "未完待续，阅读章节请访问：：",                                // 80
    "飞鸿小说网提醒您：本站网址www.feihongxs.org，记得收藏哦~",    // 81 (ours: advertising line)
    "听雨轩提醒您：本站网址ｗｗｗ．ｔｉｎｇｙｕｘｕａｎ．ｌａ，记得收藏哦~",  // 82 (ours: advertising line)
    "千叶书库提醒您：本站网址www。qianyesk。net，记得收藏哦~",                // 83 (ours: advertising line)
    "收藏，为您提供精彩小说阅读。",                                           // 84
    "松风阅读提醒您：本站网址wap_songfengyd_info，记得收藏哦~",               // 85 (ours: advertising line)
    "长歌文学提醒您：本站网址http://www.changgewx.me，记得收藏哦~",           // 86 (ours: advertising line)
    "章节错误，点此举报（免注册），墨竹文学www.mozhuwx.net",                  // 87 (ours: advertising line)
    "章节错误，点此举报（免注册），云梦阁ｍ．ｙｕｎｍｅｎｇｇｅ．ｃｃ",       // 88 (ours: advertising line)
    "章节错误，点此举报（免注册），星河中文网www。xinghezw。com",             // 89 (ours: advertising line)
    "章节错误，点此举报（免注册），白鹿小说www_bailuxs_com",                  // 90 (ours: advertising line)
    "章节错误，点此举报（免注册），紫竹书屋http://www.zizhusw.tw",            // 91 (ours: advertising line)
    "章节错误，点此举报（免注册），鱼书网www点yushu8点com",                   // 92 (ours: advertising line)
    "笔下文学QiNgLaNsY更新最快，访问www.qinglansy.com",                       // 93 (ours: advertising line)
    "笔下文学FeIhOnGxS更新最快，访问ｗｗｗ．ｆｅｉｈｏｎｇｘｓ．ｏｒｇ",      // 94 (ours: advertising line)
    "笔下文学TiNgYuXuAn更新最快，访问www。tingyuxuan。la",                    // 95 (ours: advertising line)
    "笔下文学QiAnYeSk更新最快，访问www_qianyesk_net",                         // 96 (ours: advertising line)
    "笔下文学SoNgFeNgYd更新最快，访问http://wap.songfengyd.info",             // 97 (ours: advertising line)
    "笔下文学ChAnGgEwX更新最快，访问www点changgewx点me",                      // 98 (ours: advertising line)
    "ＭｏＺｈＵｗＸ",                                              // 99 (ours: bare site word or address)
    "ＦｅＩｈＯｎＧｘＳ",                                          // 100 (ours: bare site word or address)
    "〖∷更新快∷∷纯文字∷ 〗",                                       // 101
    "[墨竹文学]ｗｗｗ．ｍｏｚｈｕｗｘ．ｎｅｔ全文字无广告",        // 102 (ours: advertising line)
    "[云梦阁]m。yunmengge。cc全文字无广告",                        // 103 (ours: advertising line)
    "爬^书^网,本章节由首发",                                       // 104
    "[星河中文网]www_xinghezw_com全文字无广告",                    // 105 (ours: advertising line)
    "[白鹿小说]http://www.bailuxs.com全文字无广告",                // 106 (ours: advertising line)
    "[紫竹书屋]www点zizhusw点tw全文字无广告",                      // 107 (ours: advertising line)
    "[鱼书网]www.yushu8.com全文字无广告",                          // 108 (ours: advertising line)
    "【墨竹文学 WwW.MoZhUwX.NeT】首发，第一时间更新！",            // 109 (ours: advertising line)
    "【云梦阁 m . y u n m e n g g e . c c】首发，第一时间更新！",  // 110 (ours: advertising line)
    "【星河中文网 w-w-w-.-x-i-n-g-h-e-z-w-.-c-o-m】首发，第一时间更新！",  // 111 (ours: advertising line)
    "ＹｕＮｍＥｎＧｇＥ",                                             // 112 (ours: bare site word or address)
    "ＴｉＮｇＹｕＸｕＡｎ",                                           // 113 (ours: bare site word or address)
    "//《》.com《》小说网//",                                         // 114
    "//* www.bsp;--网--*//",                                          // 115
    "@。本文转载自<诺书网>",                                          // 116
    "【白鹿小说 www . bailuxs . com】首发，第一时间更新！",           // 117 (ours: advertising line)
    "【紫竹书屋 ｗＷｗ．ＺｉｚＨｕｓＷ．ｔＷ】首发，第一时间更新！",  // 118 (ours: advertising line)
    "ＸｉＮｇＨｅＺｗ",                                               // 119 (ours: bare site word or address)
    "ＱｉＡｎＹｅＳｋ",                                               // 120 (ours: bare site word or address)
    "上一页返回目录下一页",                                           // 121
    "【鱼书网 w*w*w*.*y*u*s*h*u*8*.*c*o*m】首发，第一时间更新！",     // 122 (ours: advertising line)
    "一秒记住【青岚书院】WwW.QiNgLaNsY.CoM，为您提供最快的小说更新。",  // 123 (ours: advertising line)
    "一秒记住【飞鸿小说网】w w w . f e i h o n g x s . o r g，为您提供最快的小说更新。",  // 124 (ours:
                                                                                          // advertising line)
    "一秒记住【听雨轩】w-w-w-.-t-i-n-g-y-u-x-u-a-n-.-l-a，为您提供最快的小说更新。",      // 125 (ours:
                                                                                          // advertising line)
    "侠客中文网【Www.】(-",                                                               // 126
    "一秒记住【千叶书库】www . qianyesk . net，为您提供最快的小说更新。",  // 127 (ours: advertising line)
    "【笔趣阁高品质更新】",                                                // 128
    "^^首发\?君\?子\?\?堂\?^^",                                            // 129
    "一秒记住【松风阅读】ｗＡｐ．ＳｏｎＧｆｅＮｇｙＤ．ｉＮｆｏ，为您提供最快的小说更新。",  // 130 (ours:
                                                                                             // advertising
                                                                                             // line)
    "一秒记住【长歌文学】w*w*w*.*c*h*a*n*g*g*e*w*x*.*m*e，为您提供最快的小说更新。",         // 131 (ours:
                                                                                      // advertising line)
    "ＢａＩｌＵｘＳ",        // 132 (ours: bare site word or address)
    "更新快无弹窗纯文字",    // 133
    "^^叶子*悠悠_首发",      // 134
    "( 无弹窗全文阅读)",     // 135
    "圣堂最新章节.com",      // 136
    "ＳｏＮｇＦｅＮｇＹｄ",  // 137 (ours: bare site word or address)
    "ＺｉＺｈＵｓＷ",        // 138 (ours: bare site word or address)
    "ＣｈＡｎＧｇＥｗＸ",    // 139 (ours: bare site word or address)
    "ＹｕＳｈＵ８",          // 140 (ours: bare site word or address)
    "qIngLanSy",             // 141 (ours: bare site word or address)
    "｛UC电子书。首.发｝",   // 142
    "mOzhUwx",               // 143 (ours: bare site word or address)
    "fEihOngXs",             // 144 (ours: bare site word or address)
    "yUnmEngGe",             // 145 (ours: bare site word or address)
    "零点 看书 /www./",      // 146
    "请记住本站域名：w w w . m o z h u w x . n e t，墨竹文学手机版同步更新",  // 147 (ours: advertising line)
    "tIngYuxUan",            // 148 (ours: bare site word or address)
    "xIngHezW",              // 149 (ours: bare site word or address)
    "qIanYesK",              // 150 (ours: bare site word or address)
    "(《网》网\u00A0.com)",  // 151
    "bAilUxs",               // 152 (ours: bare site word or address)
    "疯阅手打版首发",        // 153
    "sOngFenGyd",            // 154 (ours: bare site word or address)
    "更新快纯文字ww",        // 155
    "zIzhUsw",               // 156 (ours: bare site word or address)
    "cHanGgeWx",             // 157 (ours: bare site word or address)
    "yUshU8",                // 158 (ours: bare site word or address)
    "q.i.n.g.l.a.n.s.y",     // 159 (ours: bare site word or address)
    "《网》网\u00A0.com",    // 160
    "求月票、推荐票。",      // 161
    "m o z h u w x",         // 162 (ours: bare site word or address)
    "// 高速更新//",         // 163
    "请记住本站域名：m-.-y-u-n-m-e-n-g-g-e-.-c-c，云梦阁手机版同步更新",  // 164 (ours: advertising line)
    "f.e.i.h.o.n.g.x.s",              // 165 (ours: bare site word or address)
    "y u n m e n g g e",              // 166 (ours: bare site word or address)
    "(《书海阁》)",                   // 167
    "(《》网.com)",                   // 168
    "无弹窗首发站:",                  // 169
    "圣堂www..com",                   // 170
    "■米■花■在■线■书■库■",            // 171
    "◎文學館r />",                    // 172
    "（未完待续）",                   // 173
    "(最新章节列表)",                 // 174
    "(《网》网7*",                    // 175
    "t.i.n.g.y.u.x.u.a.n",            // 176 (ours: bare site word or address)
    "-< 书海阁 >-",                   // 177
    "x i n g h e z w",                // 178 (ours: bare site word or address)
    "&amp;amp;lt;",                   // 179
    "&amp;amp;gt;",                   // 180
    "q.i.a.n.y.e.s.k",                // 181 (ours: bare site word or address)
    "(未完待续)",                     // 182
    "<冰火#中文",                     // 183
    "（未完待续",                     // 184
    "b a i l u x s",                  // 185 (ours: bare site word or address)
    "s.o.n.g.f.e.n.g.y.d",            // 186 (ours: bare site word or address)
    "z i z h u s w",                  // 187 (ours: bare site word or address)
    "c.h.a.n.g.g.e.w.x",              // 188 (ours: bare site word or address)
    "y u s h u 8",                    // 189 (ours: bare site word or address)
    "ｑｉｎｇｌａｎｓｙ",             // 190 (ours: bare site word or address)
    "ｍｏｚｈｕｗｘ",                 // 191 (ours: bare site word or address)
    "ｆｅｉｈｏｎｇｘｓ",             // 192 (ours: bare site word or address)
    "ｙｕｎｍｅｎｇｇｅ",             // 193 (ours: bare site word or address)
    "ｔｉｎｇｙｕｘｕａｎ",           // 194 (ours: bare site word or address)
    "ｘｉｎｇｈｅｚｗ",               // 195 (ours: bare site word or address)
    "ｑｉａｎｙｅｓｋ",               // 196 (ours: bare site word or address)
    "无弹窗小说网",                   // 197
    "ｂａｉｌｕｘｓ",                 // 198 (ours: bare site word or address)
    "ｓｏｎｇｆｅｎｇｙｄ",           // 199 (ours: bare site word or address)
    "ｚｉｚｈｕｓｗ",                 // 200 (ours: bare site word or address)
    "ｃｈａｎｇｇｅｗｘ",             // 201 (ours: bare site word or address)
    "ｙｕｓｈｕ８",                   // 202 (ours: bare site word or address)
    "ｑ ｉ ｎ ｇ ｌ ａ ｎ ｓ ｙ",     // 203 (ours: bare site word or address)
    "ｍ ｏ ｚ ｈ ｕ ｗ ｘ",           // 204 (ours: bare site word or address)
    "ｆ ｅ ｉ ｈ ｏ ｎ ｇ ｘ ｓ",     // 205 (ours: bare site word or address)
    "ｙ ｕ ｎ ｍ ｅ ｎ ｇ ｇ ｅ",     // 206 (ours: bare site word or address)
    "ｔ ｉ ｎ ｇ ｙ ｕ ｘ ｕ ａ ｎ",  // 207 (ours: bare site word or address)
    "ｘ ｉ ｎ ｇ ｈ ｅ ｚ ｗ",        // 208 (ours: bare site word or address)
    "ｑ ｉ ａ ｎ ｙ ｅ ｓ ｋ",        // 209 (ours: bare site word or address)
    "ｂ ａ ｉ ｌ ｕ ｘ ｓ",           // 210 (ours: bare site word or address)
    "ｓ ｏ ｎ ｇ ｆ ｅ ｎ ｇ ｙ ｄ",  // 211 (ours: bare site word or address)
    "(来~看~书",                      // 212
    "ｚ ｉ ｚ ｈ ｕ ｓ ｗ",           // 213 (ours: bare site word or address)
    "未完待续）",                     // 214
    "來看書吧w",                      // 215
    "ｃ ｈ ａ ｎ ｇ ｇ ｅ ｗ ｘ",     // 216 (ours: bare site word or address)
    "ｙ ｕ ｓ ｈ ｕ ８",              // 217 (ours: bare site word or address)
    "!请来分享!",                     // 218
    "未完待续",                       // 219
    "@。 www.",                       // 220
    "www.qinglansy.com",              // 221 (ours: bare site word or address)
    "WwW.MoZhUwX.NeT",                // 222 (ours: bare site word or address)
    "\?br/>更新更快",                 // 223
    "(百度搜)",                       // 224
    "www.feihongxs.org",              // 225 (ours: bare site word or address)
    "M.YuNmEnGgE.Cc",                 // 226 (ours: bare site word or address)
    "www.tingyuxuan.la",              // 227 (ours: bare site word or address)
    "WwW.XiNgHeZw.cOm",               // 228 (ours: bare site word or address)
    "www.qianyesk.net",               // 229 (ours: bare site word or address)
    "(《网》)",                       // 230
    "(小说)",                         // 231
    "WwW.BaIlUxS.CoM",                // 232 (ours: bare site word or address)
    "&amp;lt;",                       // 233
    "&amp;gt;",                       // 234
    "</spn>",                         // 235
    "</div>",                         // 236
    ",.c0m",                          // 237
    "【！~！",                        // 238
    "</p>",                           // 239
    "</a>",                           // 240
    "<－》",                          // 241
    "www. ",                          // 242
    "!@#",                            // 243
    "&l;",                            // 244
    "&g;",                            // 245
    "..co",                           // 246
    "∷ 〗",                           // 247
    "<>",                             // 248
    "《》",                           // 249
    "《 》",                          // 250
    "【】",                           // 251
    "//",                             // 252
    "(_)",                            // 253
    "()",                             // 254
    "∷",                              // 255
    "由免费提供观看!|读|,",           // 256
    "由免费提供观看!",                // 257
    "由免费提供观看",                 // 258
};

// Row numbers (counted from 1) of the rows written for this program.
constexpr std::array kOurOwnRows = {
    1,   3,   4,   5,   6,   8,   9,   10,  11,  12,  13,  14,  15,  16,  18,  19,  20,  21,  22,  23,  24,
    25,  26,  27,  28,  29,  30,  31,  32,  34,  35,  36,  37,  39,  40,  41,  42,  44,  45,  46,  49,  51,
    53,  54,  55,  56,  57,  58,  59,  60,  61,  62,  64,  65,  67,  69,  70,  71,  75,  77,  78,  79,  81,
    82,  83,  85,  86,  87,  88,  89,  90,  91,  92,  93,  94,  95,  96,  97,  98,  99,  100, 102, 103, 105,
    106, 107, 108, 109, 110, 111, 112, 113, 117, 118, 119, 120, 122, 123, 124, 125, 127, 130, 131, 132, 137,
    138, 139, 140, 141, 143, 144, 145, 147, 148, 149, 150, 152, 154, 156, 157, 158, 159, 162, 164, 165, 166,
    176, 178, 181, 185, 186, 187, 188, 189, 190, 191, 192, 193, 194, 195, 196, 198, 199, 200, 201, 202, 203,
    204, 205, 206, 207, 208, 209, 210, 211, 213, 216, 217, 221, 222, 225, 226, 227, 228, 229, 232};
static_assert(std::size(kRows) == AdvertisingLines::count);
static_assert(kOurOwnRows.size() == 166);

}  // namespace

std::span<const std::string_view> AdvertisingLines::rows() {
    return kRows;
}

bool AdvertisingLines::isOurOwn(std::size_t index) {
    return std::binary_search(kOurOwnRows.begin(), kOurOwnRows.end(), static_cast<int>(index + 1));
}
