// The module korvanel_engine_mecab: MeCab's tagger maker.
#include "base/engines/MecabEngine.h"

KORVANEL_ENGINE_ENTRY(korvanel::MecabEngine, static_cast<MeCab::Tagger* (*)(const char*)>(&MeCab::createTagger))
