/*
 * Maps each book source to the addresses and ids its detail screen's actions use. A static table
 * holds one DetailAddresses per source: the catalogue scene's name and three function pointers
 * that build the catalogue address, the read web path and a download task's two ids from the
 * opening ids and the detail record. detailAddresses scans that table by source and falls back to
 * the first entry, SouGou, when none matches. The YiSou entry takes its ids from the YiSou record
 * and not from the opening ids. The ZhuiShu and LeiDian entries use one id from their record for
 * both task ids.
 */
#include "detail/DetailAddresses.h"

#include <variant>

#include "platform/foundation/Format.h"
#include "sources/requests/ServiceHosts.h"

namespace {

using Host = ServiceHosts::Host;
using Ids = std::array<std::string, 2>;

// Appended to every YiSou address built in this file.
constexpr const char* kYiSouClientQuery = "cid=eef_&version=002&os=ios&appverion=1024&ch=bnf1349_10388_001";

template <class Record>
std::shared_ptr<Record> typed(const DetailRecord& record) {
    const auto* held = std::get_if<std::shared_ptr<Record>>(&record);
    return held && *held ? *held : nullptr;
}

std::string yiSouGid(const DetailRecord& record) {
    auto book = typed<YiSouBookDetailModel>(record);
    return book ? book->bookGID.value_or("") : "";
}

std::string yiSouNid(const DetailRecord& record) {
    auto book = typed<YiSouBookDetailModel>(record);
    return book ? book->bookNID.value_or("") : "";
}

// Ignores the opening ids: gid and nid come from the YiSou record, and the request asks for page 1
// with a size of 20000 entries.
std::string yiSouCatalogue(const Ids&, const DetailRecord& record) {
    return ServiceHosts::baseAddress(Host::YiSou) +
           ns::format("/api/bookapp/chapter_list.m?gid=%@&nid=%@&page_id=1&size=20000&%@", yiSouGid(record),
                      yiSouNid(record), kYiSouClientQuery);
}

std::string souGouCatalogue(const Ids& ids, const DetailRecord&) {
    // ids[0] is the book id and ids[1] its md.
    return souGouCatalogueUrl(ids[0], ids[1]);
}

std::string zhuiShuCatalogue(const Ids& ids, const DetailRecord&) {
    return ServiceHosts::baseAddress(Host::ZhuiShu) + ns::format("/mix-toc/%@", ids[0]);
}

std::string leiDianCatalogue(const Ids& ids, const DetailRecord&) {
    return ServiceHosts::baseAddress(Host::LeiDian) +
           ns::format("/api/search/appNovelChapter?bid=%@&chapter_detail=1&from=leidan&l=-1&s=0&src=leidain",
                      ids[0]);
}

// The designated initializers must follow DetailAddresses' field order. The capture-free lambdas
// convert to the function pointers the fields hold.
const DetailAddresses kAddresses[] = {
    {
        .source = BookSource::SouGou,
        .catalogueScene = "souGouMuLuTableViewController",
        .catalogueUrl = &souGouCatalogue,
        .readWebPath = &souGouCatalogue,
        .taskIds = [](const Ids& ids, const DetailRecord&) { return ids; },
    },
    {
        .source = BookSource::YiSou,
        .catalogueScene = "yiSouMuLuTableViewController",
        .catalogueUrl = &yiSouCatalogue,
        .readWebPath =
            [](const Ids& ids, const DetailRecord&) {
                // For YiSou the read path is the book's cover address with ids[0] as gid; for the
                // other three sources the read path is the catalogue address itself.
                return ServiceHosts::baseAddress(Host::YiSou) +
                       ns::format("/api/bookapp/cover.m?gid=%@&%@", ids[0], kYiSouClientQuery);
            },
        .taskIds =
            [](const Ids&, const DetailRecord& record) {
                return Ids{yiSouGid(record), yiSouNid(record)};
            },
    },
    {
        .source = BookSource::ZhuiShu,
        .catalogueScene = "zhuiShuMuLuTableViewController",
        .catalogueUrl = &zhuiShuCatalogue,
        .readWebPath = &zhuiShuCatalogue,
        .taskIds =
            [](const Ids&, const DetailRecord& record) {
                // Both task ids are the record's toc id; with no ZhuiShu record both are empty.
                auto book = typed<ZhuiShuDetailModel>(record);
                std::string id = book ? book->bookTocID : "";
                return Ids{id, id};
            },
    },
    {
        .source = BookSource::LeiDian,
        .catalogueScene = "leiDIanMuLuTableViewController",
        .catalogueUrl = &leiDianCatalogue,
        .readWebPath = &leiDianCatalogue,
        .taskIds =
            [](const Ids&, const DetailRecord& record) {
                auto book = typed<LeiDianDetailModel>(record);
                std::string id = book ? book->bookLeiDianID : "";
                return Ids{id, id};
            },
    },
};

}  // namespace

const DetailAddresses& detailAddresses(BookSource source) {
    for (const DetailAddresses& entry : kAddresses) {
        if (entry.source == source) {
            return entry;
        }
    }
    // An unknown source falls back to the first, SouGou entry, so callers always get a valid
    // entry.
    return kAddresses[0];
}

std::string souGouCatalogueUrl(const std::string& bookId, const std::string& bookMd) {
    return ServiceHosts::baseAddress(Host::SouGou) + ns::format("/api/app/menu?id=%@&md=%@", bookId, bookMd);
}
