#pragma once

#include <array>
#include <string_view>

namespace services {

// Watermark lines that novel sites put into chapter text, exactly as the reader's cleaner lists
// them; the stand-in mixes them into its chapters so the cleaner has real work to do.
inline constexpr std::array<std::string_view, 8> kAdvertisingSamples = {
    "温馨提示：亲爱的书友,强烈建议您,方便下次从本章继续阅读!（喜欢本书,请点击推荐给其他书友一起分享!）",
    "欢迎您访问UC中文网,7×24小时不间断超速小说更新！注册为本站会员",
    "(欢迎您来您的支持，就是我最大的动力。)",
    "〖∷更新快∷无弹窗∷纯文字∷〗",
    "收藏，为您提供精彩小说阅读。",
    "【笔趣阁高品质更新】",
    "求月票、推荐票。",
    "上一页返回目录下一页",
};

}  // namespace services
