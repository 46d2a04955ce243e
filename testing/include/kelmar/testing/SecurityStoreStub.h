// An access-control store that holds nothing: no DACLs, no owners, no outdated
// tables, and every update accepted. Test fakes derive from it and answer only what
// their tests look at.
#pragma once

#include <KelmarSecurity_SecurityService.h>

#include <Holdwell_ComObj.h>

namespace KelmarTest {

// Each lookup answers with a default value and each update discards its arguments, so nothing
// written through one method can be read back through another. A derived fake that needs a write
// to show up in a later read must override both sides.
class SecurityStoreStub : public Holdwell::UnknownImplBase, public KelmarSecurity::ISecurityServiceImpl
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;
    using DocKey = KelmarSecurity::DocKey;
    using StringW = KelmarSecurity::StringW;

    // Leaves the inserter untouched, which is how the caller sees that no table is outdated.
    void CheckDACLTablesFormat(vosk::IteratorT_<StringW>, vosk::InserterT_<const StringW&>) override {}
    // The out parameter is not written, so on false it still holds whatever the caller put there.
    bool FindDocumentDACL(const DocKey&, KelmarSecurity::DACLPtrC&) override { return false; }
    KelmarSecurity::DACLPtrC GetDocumentDACL(const DocKey&) override { return {}; }
    KelmarUser::UserID GetDocumentOwner(const DocKey&) override { return {}; }
    KelmarSecurity::DACLPtrC GetTableDACL(const StringW&) override { return {}; }
    // A fake that overrides just one of these two overloads hides the other for calls made through
    // the fake's own type; calls through the interface still reach both.
    void RebuildDocumentPermissionsForUser(const KelmarUser::UserID&) override {}
    void RebuildDocumentPermissionsForUser(const KelmarUser::UserID&, vosk::IteratorT_<StringW>) override {}
    void UpdateEffectiveUserDocumentPermissions(const KelmarUser::UserID&, const DocKey&) override {}
    void UpdateSecurity(vosk::IteratorT_<vosk::PairT<DocKey, KelmarUser::UserID>>, vosk::IteratorT_<StringW>,
                        vosk::IteratorT_<StringW>,
                        vosk::IteratorT_<vosk::PairT<DocKey, KelmarSecurity::DACLPtrC>>,
                        vosk::IteratorT_<vosk::PairT<StringW, KelmarSecurity::DACLPtrC>>,
                        vosk::IteratorT_<vosk::PairT<StringW, StringW>>) override
    {}

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarSecurity::ISecurityServiceImpl>(iid, this, object))
            return S_OK;
        *object = nullptr;
        // Any other interface id ends here with the out pointer cleared, so a fake adding an
        // interface must override this method and answer that id first.
        return E_NOINTERFACE;
    }
};

} // namespace KelmarTest
