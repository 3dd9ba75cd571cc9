#pragma once

#include "platform/kit/HUD.h"
#include "support/DownloadBooks.h"
#include "support/ReaderOpeners.h"
#include "support/ServicesFixture.h"

// The stand-in services with the database of the shelf ready, the reading settings the screen tests
// start from and no HUD up: where online books are read.
class ReaderServicesFixture : public ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        download_support::prepareDatabase();
        reader_support::readingDefaults();
        kit::HUD::reset();
    }
};
