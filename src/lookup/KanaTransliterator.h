#pragma once
// Romaji to hiragana and hiragana to katakana with ICU's "Latin-Hiragana" and
// "Hiragana-Katakana" transforms, each created once per thread and reused.
// ICU reads Hepburn "nn" before a vowel as a geminate (minna would become
// みっな) and keeps a hyphen as it is, so the romaji first goes through a
// small pre-pass of ours. ICU knows only Hepburn, so the pre-pass also spells
// the Kunrei-shiki and Nihon-shiki syllables learners type ("tu", "si",
// "sya") the Hepburn way.

#include <QString>

#include <optional>

namespace korvanel::KanaTransliterator {

// The pre-pass: "nn" before a vowel or "y" becomes "n'n" (one ん, then the
// syllable), a hyphen between two letters becomes the prolonged sound mark
// "ー", and the Kunrei syllables si, ti, tu, hu, zi, sya/syu/syo,
// tya/tyu/tyo and zya/zyu/zyo become shi, chi, tsu, fu, ji, sha…, cha…,
// ja… (a doubled consonant before one doubles the Hepburn consonant).
// Everything else is copied unchanged.
QString hepburnPrepass(const QString& romaji);

// The pre-pass, then "Latin-Hiragana". Nothing when the transform is not
// available.
std::optional<QString> hiragana(const QString& romaji);

// "Hiragana-Katakana". Nothing when the transform is not available.
std::optional<QString> katakana(const QString& hiragana);

} // namespace korvanel::KanaTransliterator
