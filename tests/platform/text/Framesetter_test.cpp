#include <gtest/gtest.h>

#include "PangoOracle.h"
#include "platform/foundation/Strings.h"
#include "platform/gfx/Context.h"
#include "platform/text/CharacterClasses.h"
#include "platform/text/Frame.h"
#include "support/TextSample.h"

using namespace text;

namespace {

AttributedString readerString(const std::u16string& s, const char* fontName, double size, double spacing) {
    Attributes a;
    a.font = gfx::Font::named(fontName, size);
    a.paragraphStyle = ParagraphStyle{spacing, TextAlignment::Justified};
    return AttributedString(s, a);
}

std::vector<size_t> lineStarts(const Framesetter& fs, double width) {
    Frame f = fs.createFrame({0, 0}, gfx::Rect(0, 0, width, 1e12));
    std::vector<size_t> starts;
    for (const auto& line : f.lines())
        starts.push_back(line.range.location);
    return starts;
}

}  // namespace

TEST(Framesetter, LineBreaksMatchPango) {
    struct Case {
        const char* font;
        const char* family;
        double size;
        double width;
        uint64_t seed;
    } cases[] = {
        {"FZLanTingKanHei-R-GBK", "Noto Sans CJK SC", 18, 365, 1},
        {"FZLanTingKanHei-R-GBK", "Noto Sans CJK SC", 21, 404, 2},
        {"WenQuanYiMicroHei", "WenQuanYi Micro Hei", 18, 365, 3},
        {"FZSong III-Z05S", "Noto Serif CJK SC", 25, 758, 4},
        {"FZKai-Z03S", "AR PL UKai CN", 16, 310, 5},
    };
    for (const auto& c : cases) {
        // Ext-B ideographs only where the font or its fallback draw them at one em.
        textsample::Generator gen(c.seed, std::string(c.family) == "Noto Sans CJK SC");
        std::u16string text = gen.text(20000);
        Framesetter fs(readerString(text, c.font, c.size, 8));
        auto ours = lineStarts(fs, c.width);
        auto pango = oracle::pangoLineStarts(text, c.family, c.size, c.width);
        ASSERT_EQ(ours.size(), pango.size()) << c.family << " " << c.size;
        size_t differing = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
            if (ours[i] != pango[i] && differing++ < 3)
                ADD_FAILURE() << c.family << " line " << i << " starts at " << ours[i] << ", Pango " << pango[i]
                              << ": " << ns::fromUtf16(text.substr(ours[i] > 10 ? ours[i] - 10 : 0, 20));
        }
        EXPECT_EQ(differing, 0u) << c.family;
    }
}
