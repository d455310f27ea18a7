#pragma once
// The interface language of one test, given back to French when the test ends, even on a
// failed assertion, so the next test starts in the suite's language.
#include "plateforme/traductions.h"

namespace tests {

class LangueInterface {
public:
    explicit LangueInterface(const QString& code) { Traductions::instance().changerLangue(code); }
    ~LangueInterface() { Traductions::instance().changerLangue(Traductions::langueRepli()); }
    LangueInterface(const LangueInterface&) = delete;
    LangueInterface& operator=(const LangueInterface&) = delete;
};

} // namespace tests
