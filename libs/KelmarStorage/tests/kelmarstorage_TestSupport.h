// The settings storages of the tests live in the document layer's in-memory store:
// a session whose key generator hands out enough keys, and a few ways to look into
// what the store holds.
#pragma once

#include "kelmardoc_MemoryStore.h"
#include "kelmardoc_TestSupport.h"

#include <kelmarstorage_singularstorage.h>

#include <Holdwell_RefObject.h>
#include <kelmar/testing/PinnedLocale.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace KelmarStorageTest {

using KelmarDocTest::Text;
using KelmarStorage::SingularStorage;
using KelmarStorage::SingularStoragePtr;
using KelmarStorage::SingularStoragePtrC;
using String = Textura::StringT<char16_t>;
using UserID = KelmarUser::UserID;

inline UserID User(const char16_t* id)
{
    return UserID(String(id));
}

class StorageFixture : public ::testing::Test
{
protected:
    StorageFixture() : session(new KelmarDocTest::MemorySession({}))
    {
        for (int i = 1; i <= 400; ++i) {
            String text;
            text.Format(u"KEY     %08d", i);
            session->environment->keys->toHand.push_back(KelmarDef::BlockKey(text));
        }
    }

    SingularStorage::EnvironmentPtrC Env() const
    {
        return SingularStorage::EnvironmentPtrC(session->environment.Get(), true);
    }
    KelmarDocTest::MemoryDocumentService& Store() const { return *session->documents; }

    // The stored value of a column of the document stored under the key.
    std::string Column(const String& key, const char16_t* column) const
    {
        const auto& columns = Store().store.at(KelmarTest::Wide(key)).columns;
        const auto found = columns.find(column);
        return found == columns.end() ? "<none>" : Text(String(found->second.c_str()));
    }

    // The block names below the root, one level per line: "A(Prop_1)/B(Prop_2)".
    static std::string Tree(const SingularStorage& storage)
    {
        std::string out;
        Walk(*storage.GetRootBlock(), "", out);
        return out;
    }

    // The "Property" groups of a block as "name=value" in field order.
    static std::vector<std::string> Groups(const KelmarDoc::BlockPtrC& block)
    {
        std::vector<std::string> groups;
        for (int i = 0; i < block->GetChildFieldCount(); ++i) {
            const KelmarDoc::FieldPtrC field = block->GetChildField(i);
            if (Text(field->GetTagID()) != "Property")
                continue;
            String name;
            String value;
            KelmarDoc::FieldPtrC sub;
            if (field->FindChildField(Textura::LightStringT<char16_t>(u"PropName"), sub, false))
                name = sub->GetValue();
            if (field->FindChildField(Textura::LightStringT<char16_t>(u"PropValue"), sub, false))
                value = sub->GetValue();
            groups.push_back(Text(name) + "=" + Text(value));
        }
        return groups;
    }

    KelmarTest::PinnedLocale locale{1033};
    Holdwell::AutoPtr<KelmarDocTest::MemorySession> session;

private:
    static void Walk(const KelmarDoc::Block& block, const std::string& prefix, std::string& out)
    {
        for (int i = 0; i < block.GetChildBlockCount(); ++i) {
            const KelmarDoc::BlockPtrC child = block.GetChildBlock(i);
            const std::string here = prefix + Text(SingularStorage::GetBlockName(child)) + "(" +
                                     Text(child->GetBlockDefID()) + ")";
            out += (out.empty() ? "" : " ") + here;
            Walk(*child, here + "/", out);
        }
    }
};

} // namespace KelmarStorageTest
