// Deciding a user's access over a list of 1,000 entries for a user in 50 groups:
// the list's evaluation (which asks the user service for the represented user, the
// user's existence, administrator flag and groups) against the same decision over a
// boost::unordered_map of the same entries with the user's groups known beforehand.
#include <KelmarSecurity_ACL.h>
#include <kelmar/testing/UserStore.h>

#include <benchmark/benchmark.h>
#include <boost/unordered_map.hpp>

#include <string>
#include <utility>
#include <vector>

namespace {

using KelmarUser::SIDSpec;
using StringW = Textura::StringT<char16_t>;

// The group IDs run from "g0" to "g49". Model() writes the last one as a literal for both the list
// and the map, so a change here means changing those two literals as well.
constexpr int kGroups = 50;
// Includes the denying entry: the loop in Model() adds 999 entries and the one for "g49" makes
// 1,000.
constexpr int kEntries = 1000;

// Widens each char to one UTF-16 unit, which gives the right text for ASCII, such as the generated
// IDs.
StringW Text(const std::string& text)
{
    return StringW(std::u16string(text.begin(), text.end()).c_str());
}

// Holds the same entries twice, in dacl and in map, so both sides decide over equal data. Members
// are destroyed in reverse order, so users is released before the store and environment it was
// created from.
struct Model
{
    Holdwell::CoPtr<KelmarTest::Environment> env{new Holdwell::UnknownImplT<KelmarTest::Environment>};
    Holdwell::CoPtr<KelmarTest::FakeBackEnd> store{new Holdwell::UnknownImplT<KelmarTest::FakeBackEnd>};
    Holdwell::CoPtr<KelmarUser::IUserService> users;
    Holdwell::CoPtr<KelmarSecurity::IDACL> dacl = KelmarSecurity::CreateDACL();
    // The peer: (kind, id) to access type, and the user's group ids.
    boost::unordered_map<std::pair<int, std::u16string>, int> map;
    std::vector<std::u16string> groups;

    Model()
    {
        store->users.push_back(KelmarTest::MakeRow({{u"ID", u"u"}, {u"NAME", u"user"}}));
        for (int g = 0; g < kGroups; ++g) {
            const std::string id = "g" + std::to_string(g);
            const StringW wide = Text(id);
            const auto group = ZEPT::CreateEditProperties();
            group->SetProperty(u"ID", ZEPT::VariantValue(wide));
            group->SetProperty(u"NAME", ZEPT::VariantValue(wide));
            store->groups.emplace_back(group);
            const auto member = ZEPT::CreateEditProperties();
            member->SetProperty(u"USERID", ZEPT::VariantValue(StringW(u"u")));
            member->SetProperty(u"GROUPID", ZEPT::VariantValue(wide));
            store->memberships.emplace_back(member);
            groups.emplace_back(id.begin(), id.end());
        }
        // Created once the store is filled, so whenever the service reads the rows it finds the
        // user and all 50 memberships.
        users = KelmarUser::CreateUserService(
            env.Get(), Holdwell::CoPtr<KelmarUser::IUserServiceImpl>(store.Get(), true));
        // Entries for other users and groups, and a denying entry for the user's
        // last group, so that every group is looked at.
        for (int e = 0; e < kEntries - 1; ++e) {
            const std::string id = "x" + std::to_string(e);
            // Even e gives a group entry and odd e a user entry: "x0" is a group, "x1" a user. The
            // "x" prefix keeps all 999 from matching user "u" or groups "g0" to "g49".
            const SIDSpec sid(e % 2 ? KelmarUser::tUID : KelmarUser::tGID, KelmarUser::TrusteeID(Text(id)));
            dacl->AddACE(sid, KelmarDef::Write);
            map[{sid.GetType(), std::u16string(id.begin(), id.end())}] = KelmarDef::Write;
        }
        dacl->AddACE(SIDSpec::GID(KelmarUser::GroupID(Text("g49"))), KelmarDef::None);
        map[{KelmarUser::tGID, u"g49"}] = KelmarDef::None;
    }

    // Returns 1 for granted, 0 for denied and -1 when no entry applies. The user's own entry
    // decides alone; otherwise one group with an access type other than None grants, and None
    // entries deny only after every group has been tried. For "u" the own look-up and 49 groups
    // miss, "g49" is found with None, and the result is 0.
    int PeerQuery(const std::u16string& user) const
    {
        if (auto own = map.find({KelmarUser::tUID, user}); own != map.end())
            return own->second != KelmarDef::None;
        bool seen = false;
        for (const std::u16string& group : groups)
            if (auto found = map.find({KelmarUser::tGID, group}); found != map.end()) {
                if (found->second != KelmarDef::None)
                    return 1;
                seen = true;
            }
        if (seen)
            return 0;
        auto everyone = map.find({KelmarUser::tEveryone, u""});
        return everyone == map.end() ? -1 : everyone->second != KelmarDef::None;
    }
};

Model& TheModel()
{
    // Built on the first call and shared by all four benchmarks, which call this before their
    // loops so that the set-up is not timed. Nothing may change the model between runs.
    static Model model;
    return model;
}

void BM_QueryOperation(benchmark::State& state)
{
    Model& m = TheModel();
    const KelmarUser::UserID user(StringW(u"u"));
    const Holdwell::CoPtrC<KelmarSecurity::IDACL> dacl(m.dacl.Get(), true);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            KelmarSecurity::DACL_QueryOperation(dacl, m.users, user, KelmarSecurity::opRead));
}
BENCHMARK(BM_QueryOperation);

void BM_QueryOperation__boost(benchmark::State& state)
{
    const Model& m = TheModel();
    for (auto _ : state)
        benchmark::DoNotOptimize(m.PeerQuery(u"u"));
}
BENCHMARK(BM_QueryOperation__boost);

void BM_FindAccessType(benchmark::State& state)
{
    Model& m = TheModel();
    const KelmarUser::UserID user(StringW(u"u"));
    const Holdwell::CoPtrC<KelmarSecurity::IDACL> dacl(m.dacl.Get(), true);
    KelmarDef::AccessType access;
    for (auto _ : state)
        benchmark::DoNotOptimize(KelmarSecurity::DACL_FindAccessType(dacl, m.users, user, access));
}
BENCHMARK(BM_FindAccessType);

void BM_FindAccessType__boost(benchmark::State& state)
{
    const Model& m = TheModel();
    for (auto _ : state) {
        // Combines the access types of the groups alone, without the user's own or the everyone
        // entry. Only "g49" is in the map, so 49 of the 50 look-ups miss.
        int combined = 0;
        for (const std::u16string& group : m.groups)
            if (auto found = m.map.find({KelmarUser::tGID, group}); found != m.map.end())
                combined |= found->second;
        benchmark::DoNotOptimize(combined);
    }
}
BENCHMARK(BM_FindAccessType__boost);

} // namespace

BENCHMARK_MAIN();
