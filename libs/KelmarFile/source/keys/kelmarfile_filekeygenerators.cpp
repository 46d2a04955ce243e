#include <kelmarfile_filekeygenerators.h>

#include <Faulter_Errors.h>

namespace KelmarFile {

namespace {

constexpr const char* kFile = "source\\kelmarfile_filekeygenerators";

[[noreturn]] void NotImplemented(const char* name)
{
    Faulter::ThrowException("UserKeyGenerator::%s is not implemented", name);
}

template <class Generator>
Holdwell::CoPtr<KelmarDoc::ISegmentKeyGenerator> Create(vosk::IServiceEnvironment* environment,
                                                        const Textura::StringT<char16_t>& blockType,
                                                        bool reservesKeyBlocks)
{
    // The creation reference is let go once the interface holds its own.
    const Holdwell::CoPtr<Generator> made(
        new Holdwell::UnknownImplT<Generator>(environment, blockType, reservesKeyBlocks), false);
    return Holdwell::CoPtr<KelmarDoc::ISegmentKeyGenerator>(made);
}

} // namespace

// ---- the user generator: a store without key ranges ----------------------------------

UserKeyGenerator::UserKeyGenerator(UserKeyGeneratorEnv* env, const UserID& userID)
    : m_pEnv(env), m_UserID(userID)
{
    if (m_pEnv == nullptr)
        Faulter::ThrowAssertException("pEnv != NULL", kFile, __LINE__);
}

void UserKeyGenerator::LoadReturnedKeyRanges(KelmarDoc::KeyRangePtrArray&)
{
    NotImplemented("LoadReturnedKeyRanges");
}

KelmarDoc::KeyRange UserKeyGenerator::ReserveKeyRange(int)
{
    NotImplemented("ReserveKeyRange");
}

KelmarDoc::KeyRangePtr UserKeyGenerator::GetFreeKeyRange()
{
    NotImplemented("GetFreeKeyRange");
}

KelmarDoc::KeyRangePtr UserKeyGenerator::GetActiveKeyRange()
{
    NotImplemented("GetActiveKeyRange");
}

bool UserKeyGenerator::UpdateCurrentKey(const KelmarDoc::BlockKey&)
{
    NotImplemented("UpdateCurrentKey");
}

void UserKeyGenerator::SaveReturnedRange(const KelmarDoc::KeyRangePtr&)
{
    NotImplemented("SaveReturnedRange");
}

// ---- the segment generators -----------------------------------------------------------

Holdwell::CoPtr<KelmarDoc::ISegmentKeyGenerator>
CreateFileCommonKeyGenerator(vosk::IServiceEnvironment* environment,
                             const Textura::StringT<char16_t>& blockType, bool reservesKeyBlocks)
{
    return Create<FileCommonKeyGenerator>(environment, blockType, reservesKeyBlocks);
}

Holdwell::CoPtr<KelmarDoc::ISegmentKeyGenerator>
CreateFileMultiUserKeyGenerator(vosk::IServiceEnvironment* environment,
                                const Textura::StringT<char16_t>& blockType, bool reservesKeyBlocks)
{
    return Create<FileMultiUserKeyGenerator>(environment, blockType, reservesKeyBlocks);
}

} // namespace KelmarFile
