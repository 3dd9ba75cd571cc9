#pragma once

#include <array>
#include <string>

#include "core/BookSource.h"
#include "detail/DetailRecords.h"

// The addresses and ids a detail screen's actions hand on, per source: the book's catalogue address
// (the catalogue screen's and the latest chapter's web path, and the shelf row's), the web path of
// the read action, the two ids a download task carries and the catalogue screen's scene. They are
// made from the screen's opening ids and the detail record.
struct DetailAddresses {
    BookSource source;
    const char* catalogueScene;
    std::string (*catalogueUrl)(const std::array<std::string, 2>& ids, const DetailRecord& record);
    std::string (*readWebPath)(const std::array<std::string, 2>& ids, const DetailRecord& record);
    std::array<std::string, 2> (*taskIds)(const std::array<std::string, 2>& ids, const DetailRecord& record);
};

const DetailAddresses& detailAddresses(BookSource source);

// The SouGou catalogue address of a book id and its md.
std::string souGouCatalogueUrl(const std::string& bookId, const std::string& bookMd);
