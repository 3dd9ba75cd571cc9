#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "sources/requests/BookDetailModel.h"
#include "sources/requests/LeiDianDetailModel.h"
#include "sources/requests/SourceTable.h"
#include "sources/requests/YiSouBookDetailModel.h"
#include "sources/requests/ZhuiShuDetailModel.h"

namespace {

using Ids = std::array<std::string, 2>;

// The two ids each source's chapter requests carry, read from the book's detail record: the
// record of the source's kind gives its own, a record of another kind or none gives two empty ids,
// and a YiSou id the detail answer lacked reads "(null)" as the engines write it.
TEST(SourceBookIds, EachSourceReadsItsOwnRecordKind) {
    auto souGou = std::make_shared<BookDetailModel>();
    souGou->bookID = "sg-id";
    souGou->bookMD = "sg-md";
    auto yiSou = std::make_shared<YiSouBookDetailModel>();
    yiSou->bookGID = "ys-gid";
    auto zhuiShu = std::make_shared<ZhuiShuDetailModel>();
    zhuiShu->bookTocID = "zs-toc";
    auto leiDian = std::make_shared<LeiDianDetailModel>();
    leiDian->bookLeiDianID = "ld-id";

    struct Case {
        BookSource source;
        DetailRecord record;
        Ids ids;
    };
    const std::vector<Case> cases = {
        {BookSource::SouGou, souGou, {"sg-id", "sg-md"}},
        {BookSource::YiSou, yiSou, {"ys-gid", "(null)"}},
        {BookSource::ZhuiShu, zhuiShu, {"zs-toc", "zs-toc"}},
        {BookSource::LeiDian, leiDian, {"ld-id", "ld-id"}},
        // Another source's record, an empty pointer of the right kind, or none.
        {BookSource::SouGou, leiDian, {}},
        {BookSource::YiSou, std::shared_ptr<YiSouBookDetailModel>(), {}},
        {BookSource::ZhuiShu, DetailRecord(), {}},
        {BookSource::LeiDian, zhuiShu, {}},
    };
    for (const Case& c : cases) {
        const SourceInfo& row = sourceInfo(c.source);
        ASSERT_NE(row.bookIds, nullptr) << static_cast<int>(c.source);
        EXPECT_EQ(row.bookIds(c.record), c.ids) << static_cast<int>(c.source);
    }
    // Sources whose chapter requests carry no ids of the book.
    EXPECT_EQ(sourceInfo(BookSource::WebSearch).bookIds, nullptr);
    EXPECT_EQ(sourceInfo(BookSource::BuiltIn).bookIds, nullptr);
}

}  // namespace
