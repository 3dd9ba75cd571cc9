/*
 * Holds up to four shared records, one slot per record kind, and turns each setter call into one
 * call of the subclass's showRecord. That call carries the text of the record just stored, or null
 * when the pointer given was empty. Slots are independent: setting one kind leaves the others as
 * they were, so hasAnyRecord stays true while any slot is filled, even right after another slot
 * was cleared. Subclasses such as the detail cells only implement showRecord.
 */
#pragma once

#include <memory>
#include <utility>

#include "detail/DetailRecords.h"

// The four record kinds a head or summary cell may be given; each screen sets the one of its
// source, and the cell shows what the record set last says (nothing for none).
class DetailRecordSlots {
public:
    virtual ~DetailRecordSlots() = default;

    void setBookInfo(std::shared_ptr<BookDetailModel> record) { store(m_bookInfo, std::move(record)); }
    void setYiSouBookInfo(std::shared_ptr<YiSouBookDetailModel> record) {
        store(m_yiSouBookInfo, std::move(record));
    }
    void setZhuiShuBookInfo(std::shared_ptr<ZhuiShuDetailModel> record) {
        store(m_zhuiShuBookInfo, std::move(record));
    }
    void setLeiDianBookInfo(std::shared_ptr<LeiDianDetailModel> record) {
        store(m_leiDianBookInfo, std::move(record));
    }
    const std::shared_ptr<BookDetailModel>& bookInfo() const { return m_bookInfo; }
    const std::shared_ptr<YiSouBookDetailModel>& yiSouBookInfo() const { return m_yiSouBookInfo; }
    const std::shared_ptr<ZhuiShuDetailModel>& zhuiShuBookInfo() const { return m_zhuiShuBookInfo; }
    const std::shared_ptr<LeiDianDetailModel>& leiDianBookInfo() const { return m_leiDianBookInfo; }
    bool hasAnyRecord() const {
        return m_bookInfo || m_yiSouBookInfo || m_zhuiShuBookInfo || m_leiDianBookInfo;
    }

protected:
    // Called once per store with text that lives only for the duration of the call, so an override
    // must copy whatever it keeps.
    virtual void showRecord(const DetailRecordText* text) = 0;

private:
    template <class Record>
    void store(std::shared_ptr<Record>& slot, std::shared_ptr<Record> record) {
        // The slot is written before showRecord runs, so hasAnyRecord and the getters already
        // answer with the new record inside that call.
        slot = std::move(record);
        if (!slot) {
            showRecord(nullptr);
            return;
        }
        DetailRecordText text = detailRecordText(*slot);
        showRecord(&text);
    }

    std::shared_ptr<BookDetailModel> m_bookInfo;
    std::shared_ptr<YiSouBookDetailModel> m_yiSouBookInfo;
    std::shared_ptr<ZhuiShuDetailModel> m_zhuiShuBookInfo;
    std::shared_ptr<LeiDianDetailModel> m_leiDianBookInfo;
};
