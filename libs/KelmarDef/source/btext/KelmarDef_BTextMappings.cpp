// The five mapping tables of B-text: 634 insertions, each a key and a value
// description, made once per converter object.
//
// A description names one character: one byte of code page 1252 (a literal), or
// "\u", the decimal number of a UTF-16 unit and ";" (numeric). Each converter stores
// what its EncodeWideChar makes of it: the RTF converter the description itself,
// the Unicode converters the unit as two bytes.
//
// The rows below list "key value" pairs separated by blanks; an entry's key is the
// pair's key followed by the row's suffix (the code), its value a number (written
// with the digits the description carries, leading zeros included) or one character.
// The rows are inserted in order, and a table's order is its order of insertion.
#include <KelmarDef_BText.h>

#include <Textura_Functions.h>

namespace KelmarDef_BText {
namespace {

// Both texts are UTF-16 literals, so accented letters in the rows do not depend on the compiler's
// narrow character set; ForEachEntry converts them when the entries are made.
struct MappingRow
{
    const char16_t* suffix;
    const char16_t* items;
};

constexpr MappingRow kGreekChars[] = {
    {u"", u"a 945 A 913 b 946 B 914 c 967 C 935 d 948 D 916 e 949 E 917 f 966 F 934 g 947 G 915 h 951 H 919 "
          u"i 953 I 921 j 962 J 931 k 954 K 922 l 955 L 923 m 956 M 924 n 957 N 925 o 959 O 927 p 960 P 928 "
          u"q 952 Q 920 r 961 R 929 s 963 S 931 t 964 T 932 u 965 U 933 v 981 w 969 W 937 x 958 X 926 y 968 "
          u"Y 936 z 950 Z 918"},
};

constexpr MappingRow kDiacriticChars[] = {
    {u"", u"^B0 769 ^B1 768 ^B2 770 ^B3 780 ^B4 776 ^B5 771 ^B8 807 ^B9 778 ^BC 789 ^BF 772 ^BJ 703 ^BT 703 "
          u"^BK 775 ^BL 803 ^BM 817 ^BN 814 ^BP 802 ^BV 789 ^OE 774 ^BU 777"},
};

// The key is two letters and the code, and case counts: AE, Ae and ae with ^BR are three separate
// entries, of which the first two give 198.
constexpr MappingRow kLatinDoubleCombinedChars[] = {
    {u"", u"AE^BR 198 OE^BR 338 ae^BR 230 Ae^BR 198 oe^BR 339 Oe^BR 338 th^BD 254 Th^BD 222 oe^BS 337 Oe^BS "
          u"336 OE^BS 336 ue^BS 369 Ue^BS 368 UE^BS 368 oe^BE 248 Oe^BE 216"},
};

constexpr MappingRow kLatinCombinedChars[] = {
    {u"^B0", u"a á á á A Á â 7845 e é é é E É ê 7871 i í I Í o ó O Ó ô 7889 u ú U Ú c 263 C 262 g 0501 G "
             u"0500 k 7729 K 7728 l 0314 L 0313 m 7743 M 7742 n 0324 N 0323 p 7765 P 7764 r 0341 R 0340 s "
             u"0347 S 0346 y ý Y Ý ü 0472 Ü 0471 z 0378 Z 0377 w 7811 W 7810"},
    {u"^B1", u"a à A À e è E È i ì I Ì o ò ò ò O Ò u ù U Ù â 7847 ê 7873 ô 7891 w 7809 W 7808 y 7923 Y 7922"},
    {u"^B2", u"a â A 0194 e ê E 0202 i î I 0206 o ô O 0212 ô ô u û U 0219 á 7845 à 7847 é 7871 É 7870 è 7873 "
             u"ó 7889 ò 7891 c 0265 C 0264 g 0285 G 0284 h 0293 H 0292 j 0309 J 0308 s 0349 S 0348 w 0373 W "
             u"0372 y 0375 Y 0374 z 7825 Z 7824"},
    {u"^B3",
     u"a 0462 A 0461 e 0283 E 0282 i 0464 I 0463 j 0496 o 0466 O 0465 u 0468 U 0467 c 0269 C 0268 D 0270 g "
     u"0487 G 0486 k 0489 K 0488 n 0328 N 0327 r 0345 R 0344 s 0353 S 0352 T 0356 z 0382 Z 0381"},
    {u"^B4", u"a ä A Ä e ë E Ë i ï I Ï o ö O Ö ö ö u ü U Ü y ÿ Y 376 w 7813 W 7812 í 7727 h 7719 H 7718 x "
             u"7821 X 7820 ù 0476 ú 0472"},
    {u"^B5", u"a ã A Ã n ñ N Ñ o õ O Õ â 7851 e 7869 E 7868 ê 7877 i 0297 I 0296 u 0361 U 0360 y 7929 Y 7928 "
             u"ö 7759 Ö 7758 v 7805 V 7804"},
    {u"^B8", u"c ç C Ç g 0291 G 0290 h 7721 H 7720 k 0311 K 0310 l 0316 L 0315 n 0326 N 0325 r 0343 R 0342 s "
             u"0351 S 0350 t 0355 T 0354"},
    {u"^B9", u"a å A Å u 0367 U 0366 w 7832 y 7833"},
    {u"^BF", u"a 0257 A 0256 e 0275 E 0274 i 0299 I 0298 o 0333 O 0332 u 0363 U 0362 g 7713 G 7712"},
    {u"^BK", u"b 7683 B 7682 c 0267 C 0266 d 7691 D 7690 f 7711 F 7710 h 7715 H 7714 m 7745 M 7744 n 7749 N "
             u"7748 p 7767 P 7766 r 7769 R 7768 s 7777 S 7776 t 7787 T 7786 e 0279 E 0278 g 0289 G 0288 I "
             u"0304 z 0380 Z 0379"},
    {u"^BL", u"a 7841 A 7840 â 7853 Â 7852 ê 7879 Ê 7878 b 7685 B 7684 d 7693 D 7692 h 7717 H 7716 k 7731 K "
             u"7730 l 7735 L 7734 m 7747 M 7746 n 7751 N 7750 r 7771 R 7770 s 7779 S 7778 t 7789 T 7788 v "
             u"7807 V 7806 w 7817 W 7816 z 7827 Z 7826 y 7925 Y 7924 ô 7897 Ô 7896 e 7865 E 7864 i 7883 I "
             u"7882 o 7885 O 7884 u 7909 U 7908"},
    {u"^BP", u"a 0261 A 0260 e 0281 E 0280 i 0303 I 0302 o 0491 O 0490 u 0371 U 0370"},
    {u"^OE", u"a 0259 A 0258 á 7855 Á 7854 à 7857 À 7856 e 0277 E 0276 i 0301 I 0300 o 0335 O 0334 u 0365 U "
             u"0364 g 0287 G 0286"},
    {u"^BC", u"d 0271 l 0318 L 0317 t 0357"},
    {u"^BN", u"h 7723 H 7722"},
    {u"^BU", u"â 7849 ê 7875 e 7867 E 7866 i 7881 o 7887 u 7911 ô 7893 y 7927"},
    {u"^BA", u"d 240 D 208"},
    {u"^BB", u"d 273 D 272"},
    {u"^BE", u"l 322 L 321 o 248 O 216"},
    {u"^BI", u"0 8304 1 185 2 178 3 179 4 8308 5 8309 6 8310 7 8311 8 8312 9 8313"},
    {u"^BR", u"a 230 A 198 o 339 O 338"},
    {u"^BX", u"I 304 i 305"},
    {u"^BD", u"p 254 P 222"},
    {u"^BS", u"u 369 U 368 o 337 O 336 ö 337 Ö 336 ü 369 Ü 368"},
};

// A suffix may hold two codes, and their order is part of the key: a^B0^G8 is found here and gives
// 8116, while a^G8^B0 is not in the table. A letter missing from a row simply has no entry, such
// as U under ^G3.
constexpr MappingRow kGreekCombinedChars[] = {
    {u"^B0",
     u"a 8049 A 8123 e 8051 E 8137 h 8053 H 8139 i 8055 I 8155 o 8057 O 8185 u 8059 U 8171 w 8061 W 8187"},
    {u"^B1",
     u"a 8048 A 8122 e 8050 E 8136 h 8052 H 8138 i 8054 I 8154 o 8056 O 8184 u 8058 U 8170 w 8060 W 8186"},
    {u"^G0", u"a 7937 A 7945 e 7953 E 7961 h 7969 H 7977 i 7985 I 7993 o 8001 O 8009 u 8017 U 8025 w 8033 W "
             u"8041 r 8165 R 8172"},
    {u"^G1",
     u"a 7941 A 7949 e 7957 E 7965 h 7973 H 7981 i 7989 I 7997 o 8005 O 8013 u 8021 U 8029 w 8037 W 8045"},
    {u"^G2",
     u"a 7939 A 7947 e 7955 E 7963 h 7971 H 7979 i 7987 I 7995 o 8003 O 8011 u 8019 U 8027 w 8035 W 8043"},
    {u"^G3",
     u"a 7936 A 7944 e 7952 E 7960 h 7968 H 7976 i 7984 I 7992 o 8000 O 8008 u 8016 w 8032 W 8040 r 8164"},
    {u"^G4", u"a 7940 A 7948 e 7956 E 7964 h 7972 H 7980 i 7988 I 7996 o 8004 O 8012 u 8020 w 8036 W 8044"},
    {u"^G5", u"a 7938 A 7946 e 7954 E 7962 h 7970 H 7978 i 7986 I 7994 o 8002 O 8010 u 8018 w 8034 W 8042"},
    {u"^B5", u"a 8118 h 8134 i 8150 u 8166 w 8182"},
    {u"^G6", u"a 7943 A 7951 h 7975 H 7983 i 7991 I 7999 u 8023 U 8031 w 8039 W 8047"},
    {u"^G7", u"a 7942 A 7950 h 7974 H 7982 i 7990 I 7998 u 8022 w 8038 W 8046"},
    {u"^G8", u"a 8115 A 8124 h 8131 H 8140 w 8179 W 8188"},
    {u"^B0^G8", u"a 8116 h 8132 w 8180"},
    {u"^B1^G8", u"a 8114 h 8130 w 8178"},
    {u"^B5^G8", u"a 8119 h 8135 w 8183"},
    {u"^G0^G8", u"a 8065 A 8073 h 8081 H 8089 w 8097 W 8105"},
    {u"^G3^G8", u"a 8064 A 8072 h 8080 H 8088 w 8096 W 8104"},
    {u"^G1^G8", u"a 8069 A 8077 h 8085 H 8093 w 8101 W 8109"},
    {u"^G2^G8", u"a 8067 A 8075 h 8083 H 8091 w 8099 W 8107"},
    {u"^G6^G8", u"a 8071 A 8079 h 8087 H 8095 w 8103 W 8111"},
    {u"^G4^G8", u"a 8068 A 8076 h 8084 H 8092 w 8100 W 8108"},
    {u"^G5^G8", u"a 8066 A 8074 h 8082 H 8090 w 8098 W 8106"},
    {u"^G7^G8", u"a 8070 A 8078 h 8086 H 8094 w 8102 W 8110"},
    {u"^B0^B4", u"i 8147"},
    {u"^B1^B4", u"i 8146"},
};

// Decides between a numeric and a literal value. An empty text counts as not numeric, so it cannot
// become a description without a number.
bool AllDigits(const char16_t* s, int n)
{
    for (int i = 0; i < n; ++i)
        if (s[i] < u'0' || s[i] > u'9')
            return false;
    return n > 0;
}

// Calls add(key, description) for every pair of the rows, in order.
template <class Add>
void ForEachEntry(const MappingRow* rows, int rowCount, Add add)
{
    for (int r = 0; r < rowCount; ++r) {
        const Textura::StringT<char> suffix(rows[r].suffix);
        const char16_t* p = rows[r].items;
        while (*p) {
            const char16_t* key = p;
            // Looks for the blank without testing for the end of the text, so every key in a row
            // must be followed by a blank and a value.
            while (*p != u' ')
                ++p;
            const int keyLength = static_cast<int>(p - key);
            // Steps over exactly one blank. Two blanks in a row would shift the pairs, and where a
            // row is split over several literals, the blank has to stand at the end of one piece
            // or the start of the next.
            const char16_t* value = ++p;
            while (*p && *p != u' ')
                ++p;
            const int valueLength = static_cast<int>(p - value);
            // At the end of the row p stays on the terminator, which ends the loop; otherwise it
            // moves to the next key.
            if (*p)
                ++p;
            Textura::StringT<char> description;
            if (AllDigits(value, valueLength))
                description =
                    Textura::StringT<char>("\\u") + Textura::StringT<char>(value, valueLength) + ";";
            else
                description = Textura::StringT<char>(value, valueLength);
            add(Textura::StringT<char>(key, keyLength) + suffix, description);
        }
    }
}

// Takes the row count from the array type, so rows can be added to a table without a count to
// maintain.
template <std::size_t N>
constexpr int Rows(const MappingRow (&)[N])
{
    return static_cast<int>(N);
}

} // namespace

// Fills the tables once; a later call returns at once and so does not undo values set in the
// meantime. The constructor leaves this call out, because the entries pass through EncodeWideChar,
// and a derived converter's own encoding cannot be reached while its base is still being
// constructed.
void BTextConverterBase::InitMappings()
{
    if (m_bMappingsFilled)
        return;
    m_bMappingsFilled = true;
    ForEachEntry(kGreekChars, Rows(kGreekChars),
                 [this](const Textura::StringT<char>& key, const Textura::StringT<char>& value) {
                     // The keys of this table are single characters, so the first one is the whole
                     // key.
                     AddGreekCharMapping(key[0], value);
                 });
    ForEachEntry(kDiacriticChars, Rows(kDiacriticChars),
                 [this](const auto& key, const auto& value) { AddDiacriticCharMapping(key, value); });
    ForEachEntry(
        kLatinDoubleCombinedChars, Rows(kLatinDoubleCombinedChars),
        [this](const auto& key, const auto& value) { AddLatinDoubleCombinedCharMapping(key, value); });
    ForEachEntry(kLatinCombinedChars, Rows(kLatinCombinedChars),
                 [this](const auto& key, const auto& value) { AddLatinCombinedCharMapping(key, value); });
    ForEachEntry(kGreekCombinedChars, Rows(kGreekCombinedChars),
                 [this](const auto& key, const auto& value) { AddGreekCombinedCharMapping(key, value); });
}

// Overwriting in place also suits the lookups: pointers handed out by FindValue stay good, and the
// table sizes that CheckLookups_ compares do not change. A new key does raise the size, which
// makes the next check drop the remembered results.
void BTextConverterBase::SetMappingValue_(StringMapping& map, const Textura::StringT<char>& key,
                                          const Textura::StringT<char>& value)
{
    // The map's own Set would move a present key to the end; a table keeps its order.
    StringMapping::Pair* present;
    if (map.GetList().Find(key, present))
        present->second = value;
    else
        map.Set(key, value);
}

// Does the same as SetMappingValue_, but for the map keyed by a single character, whose type that
// helper does not accept.
void BTextConverterBase::AddGreekCharMapping(char key, const Textura::StringT<char>& value)
{
    const Textura::StringT<char> encoded = EncodeWideChar(value);
    CharMapping::Pair* present;
    if (m_GreekCharMapping.GetList().Find(key, present))
        present->second = encoded;
    else
        m_GreekCharMapping.Set(key, encoded);
}

void BTextConverterBase::AddGreekCombinedCharMapping(const Textura::StringT<char>& key,
                                                     const Textura::StringT<char>& value)
{
    SetMappingValue_(m_GreekCombinedCharMapping, key, EncodeWideChar(value));
}

// The key is the bare code with its caret, without a letter.
void BTextConverterBase::AddDiacriticCharMapping(const Textura::StringT<char>& key,
                                                 const Textura::StringT<char>& value)
{
    SetMappingValue_(m_DiacriticCharMapping, key, EncodeWideChar(value));
}

// The key is one letter followed by its code, such as c^B0; an existing entry is replaced without
// losing its place in the order.
void BTextConverterBase::AddLatinCombinedCharMapping(const Textura::StringT<char>& key,
                                                     const Textura::StringT<char>& value)
{
    SetMappingValue_(m_LatinCombinedCharMapping, key, EncodeWideChar(value));
}

// The key starts with two letters, as in oe^BR. These entries have a table of their own, separate
// from the one for single letters, so the same code can stand in both: o^BR is found there and
// oe^BR here.
void BTextConverterBase::AddLatinDoubleCombinedCharMapping(const Textura::StringT<char>& key,
                                                           const Textura::StringT<char>& value)
{
    SetMappingValue_(m_LatinDoubleCombinedCharMapping, key, EncodeWideChar(value));
}

} // namespace KelmarDef_BText
