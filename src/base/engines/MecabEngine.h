#pragma once
// MeCab's tagger maker, from the module korvanel_engine_mecab (opened on
// first use: see LazyModule.h). The tagger's own functions are virtual, so
// the maker is all a caller needs; without the table there is no tagger, as
// without the dictionary.

#include "base/LazyModule.h"

#include <mecab.h>

namespace korvanel {

struct MecabEngine {
    static constexpr const char* moduleName = "korvanel_engine_mecab";
    static constexpr int version = 1;
    MeCab::Tagger* (*createTagger)(const char* arguments);
};

inline const MecabEngine* mecabEngine()
{
    return lazyTable<MecabEngine>();
}

} // namespace korvanel
