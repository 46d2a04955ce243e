// The session that holds a persistent document, as its documents, blocks and fields
// see it: the few things they ask of it. Session implements DocumentSession, so that the
// document model never needs the session's own declaration; a document answers its
// session with Document::GetDocumentSession_ (empty for a document of no session).
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefObject.h>
#include <KelmarDef_Keys.h>
#include <Textura_String.h>
#include <ZEPT_Value.h>

#include <platform/com.h>

namespace Actwell {
class ScriptProcessor;
}

namespace KelmarDef {
struct IDocumentDef;
struct IUserInfoProvider;
} // namespace KelmarDef

namespace KelmarDoc {

class Block;

// Hands out new block keys from the key ranges of the current user and takes unused
// ones back. Found with Session::GetService<IKeyGenerator>(); the document model
// finds it through DocumentSession::GetKeyGenerator_.
struct IKeyGenerator : public IUnknown
{
    // The next unused key of the current user's range for the segment `text` names
    // (the text comes from the block definition).
    virtual KelmarDef::BlockKey GenerateKey(const Textura::StringT<char16_t>& text) = 0;
    // While a key is locked, ReturnKey ignores it.
    virtual void LockReturnKey(const KelmarDef::BlockKey& key) = 0;
    // Takes the key out of what the current user's ranges may still hand out.
    virtual void MarkKeyUsed(const KelmarDef::BlockKey& key) = 0;
    // Gives an unused key back; nothing for an empty or a locked key.
    virtual void ReturnKey(const KelmarDef::BlockKey& key) = 0;
    // ReturnKey for the block's key and, with `includeDescendants`, for the key of
    // every block below it.
    virtual void ReturnBlockKeys(const Holdwell::AutoPtrC<Block>& block, bool includeDescendants) = 0;
    virtual void UnlockReturnKey(const KelmarDef::BlockKey& key) = 0;

protected:
    ~IKeyGenerator() = default;
};

class DocumentSession : public virtual Holdwell::RefObjectBase
{
public:
    // The session's script processor; empty when it has none.
    virtual Holdwell::AutoPtr<Actwell::ScriptProcessor> GetDocumentScriptProcessor_() = 0;
    // The service IKeyGenerator of the session's environment (raises as
    // Session::GetService does when there is none).
    virtual Holdwell::CoPtr<IKeyGenerator> GetKeyGenerator_() const = 0;
    // Whether time-range fields are checked (Session::GetCheckTimeRanges).
    virtual bool GetCheckTimeRanges_() const = 0;
    virtual Holdwell::CoPtrC<KelmarDef::IUserInfoProvider> GetDocumentUserInfo_() const = 0;
    // The document service's show-all-non-empty-fields setting of the views; false
    // without a document service.
    virtual bool GetShowAllNonEmptyFieldsInViews_() const = 0;
    // The document of that definition and key as a script value (what an expression
    // gets for a key); false when there is none.
    virtual bool FindDocumentValue_(const Holdwell::CoPtrC<KelmarDef::IDocumentDef>& documentDef,
                                    const KelmarDef::DocKey& key, ZEPT::VariantValue& object) const = 0;

protected:
    ~DocumentSession() = default;
};

using DocumentSessionPtr = Holdwell::AutoPtr<DocumentSession>;
using DocumentSessionPtrC = Holdwell::AutoPtrC<DocumentSession>;

} // namespace KelmarDoc

PLATFORM_DEFINE_UUID(KelmarDoc::IKeyGenerator, 0x1F4AE43E, 0xEFC9, 0x4778, 0x84, 0x76, 0x57, 0x11, 0x7F, 0x92,
                     0xD3, 0xF3);
