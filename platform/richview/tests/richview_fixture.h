// The documents the tests build: a sheet with a jump style and a decimal list, and the
// three-paragraph document "ab" / "cd" + a tagged link "ef" / a list paragraph "g".
#pragma once

#include "platform/richview/richview.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace RichViewTest {

using namespace RichView;

// "<message>" of the ERichViewError `f` raises, "returned" when it raises none.
inline std::string Raised(const std::function<void()>& f)
{
    try {
        f();
    } catch (const ERichViewError& e) {
        return e.what();
    }
    return "returned";
}

inline std::string Str(const AnsiString& s)
{
    return s.Length() ? std::string(s.c_str(), static_cast<std::size_t>(s.Length())) : std::string();
}

inline std::u16string Str(const WideString& s)
{
    return s.Length() ? std::u16string(s.c_str(), static_cast<std::size_t>(s.Length())) : std::u16string();
}

// A one-level list of `type` with the pattern "%0:s.".
inline void MakeList(TRVListInfo* list, TRVListType type)
{
    TRVListLevel* level = list->Levels()->Add();
    level->SetListType(type);
    level->SetFormatString("%0:s.");
    level->SetLeftIndent(24);
}

class RichViewFixture : public ::testing::Test
{
protected:
    RichViewFixture()
    {
        TFontInfo* link = sheet_->TextStyles()->Add(); // 1
        link->SetJump(true);
        link->SetColor(0xFF0000);
        MakeList(sheet_->ListStyles()->Add(), rvlstDecimal); // 0
        rv_->SetStyle(sheet_);
        rv_->SetOptions(rv_->Options() + TRVOptions{rvoTagsArePChars});
    }

    // Items: 0 "ab", 1 "cd", 2 "ef" (style 1, tagged), 3 list marker, 4 "g".
    void BuildThreeParagraphs()
    {
        rv_->AddNL("ab", 0, 0);
        rv_->AddNL("cd", 0, 0);
        linkTag_ = Vcl::StrNew("http://a.example/");
        rv_->AddNLTag("ef", 1, -1, reinterpret_cast<TRVTag>(linkTag_));
        rv_->SetListMarkerInfo(-1, 0, 0, 1, 0, false);
        rv_->AddNL("g", 0, -1);
    }

    Vcl::TOwnedPtr<Vcl::TComponent> form_ = Vcl::CreateOwned<Vcl::TComponent>(nullptr);
    TRVStyle* sheet_ = Vcl::Create<TRVStyle>(form_.get());
    TCustomRichView* rv_ = Vcl::Create<TCustomRichView>(form_.get());
    char* linkTag_ = nullptr;
};

} // namespace RichViewTest
