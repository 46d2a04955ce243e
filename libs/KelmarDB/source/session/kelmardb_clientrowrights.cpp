#include <kelmardb_clientrowrights.h>

#include <Askwell_Filter.h>
#include <Askwell_QueryParam.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarSecurity_Functions.h>
#include <KelmarSecurity_SecurityService.h>
#include <KelmarUser_Functions.h>
#include <KelmarUser_Interfaces.h>
#include <KelmarUser_SIDSpec.h>
#include <Tablora_Interfaces.h>
#include <Tablora_TableDefs.h>
#include <Textura_Compare.h>

#include <utility>
#include <vector>

namespace KelmarDB {

namespace {

using String = Textura::StringT<char16_t>;
using LightString = Textura::LightStringT<char16_t>;
using KelmarSecurity::OperationEnum;

constexpr char16_t kDocumentPermissions[] = u"DOCUMENT_PERMISSIONS2";

// A piece of condition with the values of its "?" markers, in marker order: pieces
// are joined with their values in the order of their texts.
struct Piece
{
    String sql;
    std::vector<Askwell::QueryValue> values;
};

Piece Literal(const char16_t* sql)
{
    return Piece{String(sql), {}};
}

Piece Join(const Piece& a, const char16_t* op, const Piece& b)
{
    Piece joined{u"(" + a.sql + u") " + op + u" (" + b.sql + u")", a.values};
    joined.values.insert(joined.values.end(), b.values.begin(), b.values.end());
    return joined;
}

Piece Or(const Piece& a, const Piece& b)
{
    return Join(a, u"OR", b);
}

Piece And(const Piece& a, const Piece& b)
{
    return Join(a, u"AND", b);
}

Piece Not(const Piece& a)
{
    return Piece{u"NOT (" + a.sql + u")", a.values};
}

// The ids the decision walks: the user the client acts for and its groups.
class Acting : public KelmarUser::IActingUserVisitor
{
public:
    bool User(const KelmarUser::StringW& id, bool isAdmin) override
    {
        user = id;
        admin = isAdmin;
        return true;
    }
    bool Group(const KelmarUser::StringW& id) override
    {
        groups.push_back(id);
        return true;
    }

    String user;
    bool admin = false;
    std::vector<String> groups;
};

// The conditions on the document entries of one trustee and on whether they allow
// the operation, as a selection of the keys that have such an entry.
class Entries
{
public:
    Entries(const String& qualifier, OperationEnum op) : m_Qualifier(qualifier), m_Op(op) {}

    // The keys with an entry of the trustee; `allowing`: one that allows, or one that
    // does not.
    Piece Keys(const Piece& trustee) const { return Select(trustee); }
    Piece Keys(const Piece& trustee, bool allowing) const
    {
        const char16_t* access =
            m_Op == KelmarSecurity::opRead
                ? (allowing ? u"p.ACCESS_TYPE<>0" : u"p.ACCESS_TYPE=0")
                : (allowing ? u"p.ACCESS_TYPE IN (2, 3)" : u"p.ACCESS_TYPE NOT IN (2, 3)");
        Piece condition = trustee;
        condition.sql += u" AND ";
        condition.sql += access;
        return Select(condition);
    }
    // The decision of a trustee whose table entry exists (allows or not): the
    // document's own entry decides where there is one, the table's otherwise.
    Piece Decided(const Piece& trustee, bool tableAllows) const
    {
        return tableAllows ? Not(Keys(trustee, false)) : Keys(trustee, true);
    }

    static Piece User(const String& id)
    {
        return Piece{u"p.SID_TYPE=0 AND p.SID_VALUE=?", {Askwell::QueryValue(id)}};
    }
    static Piece Groups(const std::vector<String>& ids)
    {
        Piece piece{u"p.SID_TYPE=1 AND p.SID_VALUE IN (", {}};
        for (std::size_t i = 0; i < ids.size(); ++i) {
            piece.sql += i == 0 ? u"?" : u", ?";
            piece.values.emplace_back(ids[i]);
        }
        piece.sql += u")";
        return piece;
    }
    static Piece Everyone() { return Literal(u"p.SID_TYPE=2"); }

private:
    Piece Select(const Piece& condition) const
    {
        return Piece{m_Qualifier + u"DOCKEY IN (SELECT p.DOCKEY FROM {" + kDocumentPermissions +
                         u"} p WHERE " + condition.sql + u")",
                     condition.values};
    }

    String m_Qualifier;
    OperationEnum m_Op;
};

// The table's entry of a trustee: found, and whether it allows.
struct TableEntry
{
    bool found = false;
    bool allows = false;
};

TableEntry Find(const KelmarSecurity::DACLPtrC& list, const KelmarUser::SIDSpec& trustee, OperationEnum op)
{
    Holdwell::CoPtr<KelmarSecurity::IACE> ace;
    if (!list->FindACE(trustee, ace))
        return {};
    return {true, ace->AllowsOperation(op)};
}

// The decision for the rows of one master table, its columns qualified by `qualifier`
// ("" or "o.").
Piece MasterCondition(vosk::IServiceEnvironment* environment, const Tablora::ITableDefs& tables,
                      const KelmarDef::IDocumentDef& documentDef, const String& qualifier,
                      const KelmarUser::UserID& user, const Acting& acting, OperationEnum op)
{
    const String table = documentDef.GetSqlDest();
    String owner;
    if (tables.ColumnExists(table, u"OWNERID"))
        owner = u"OWNERID";
    else if (tables.ColumnExists(table, u"USERID"))
        owner = u"USERID";
    if (owner.IsEmpty())
        return Literal(u"1=0");
    owner = qualifier + owner;

    const KelmarSecurity::DACLPtrC list =
        environment->GetService<KelmarSecurity::ISecurityService>()->GetTableDACL(table);
    const Entries entries(qualifier, op);
    const auto trustee = [&](const KelmarUser::SIDSpec& sid) { return Find(list, sid, op); };

    // From the last step of the walk to the first.
    Piece decision;
    if (const TableEntry everyone = trustee(KelmarUser::SIDSpec::Everyone()); everyone.found) {
        decision = entries.Decided(Entries::Everyone(), everyone.allows);
    } else {
        const bool byDefault = KelmarSecurity::GetAllowTableAccessByDefault(
            environment, documentDef.GetID(),
            op == KelmarSecurity::opRead ? KelmarSecurity::atRead : KelmarSecurity::atWrite);
        decision = Or(entries.Keys(Entries::Everyone(), true),
                      And(Not(entries.Keys(Entries::Everyone())), Literal(byDefault ? u"1=1" : u"1=0")));
    }
    if (!acting.groups.empty()) {
        const Piece groups = Entries::Groups(acting.groups);
        Piece allowed = entries.Keys(groups, true);
        bool tableDecides = false;
        for (const String& group : acting.groups) {
            const Piece one = Entries::Groups({group});
            const TableEntry entry = trustee(KelmarUser::SIDSpec::GID(KelmarUser::GroupID(group)));
            tableDecides = tableDecides || entry.found;
            // The table's allowing entry holds where the document has none of its own.
            if (entry.found && entry.allows)
                allowed = Or(allowed, Not(entries.Keys(one)));
        }
        decision = tableDecides ? allowed : Or(allowed, And(Not(entries.Keys(groups)), decision));
    }
    const Piece self = Entries::User(acting.user);
    if (const TableEntry entry = trustee(KelmarUser::SIDSpec::UID(KelmarUser::UserID(acting.user)));
        entry.found)
        decision = entries.Decided(self, entry.allows);
    else
        decision = Or(entries.Keys(self, true), And(Not(entries.Keys(self)), decision));

    // A row without an owner is no stored document to the check (a blank one is an
    // owner: the store writes empty texts as one blank).
    const Piece stored{owner + u" IS NOT NULL", {}};
    const Piece owns{owner + u"=?", {Askwell::QueryValue(user.Get())}};
    return And(stored, Or(owns, decision));
}

bool SameTable(const String& a, const LightString& b)
{
    return !a.IsEmpty() && Textura::StrCompareIC(a.c_str(), a.Length(), b.c_str(), b.Length()) == 0;
}

Holdwell::CoPtrC<Askwell::IFilter> FilterOf(const Piece& piece)
{
    const Holdwell::CoPtr<Askwell::ParametrizedFilter> filter =
        Askwell::ParametrizedFilter::Create(piece.sql);
    for (std::size_t i = 0; i < piece.values.size(); ++i) {
        String number;
        number.FromInt(static_cast<int>(i + 1));
        const String name = u"RIGHTS" + number;
        filter->AddParam(Askwell::QueryParam(name, piece.values[i]));
    }
    return Holdwell::CoPtrC<Askwell::IFilter>(filter);
}

} // namespace

Holdwell::CoPtrC<Askwell::IFilter> DocumentRightsFilter(vosk::IServiceEnvironment* environment,
                                                        const KelmarUser::UserID& user,
                                                        const LightString& table, OperationEnum op)
{
    const Holdwell::CoPtr<Tablora::IConnection> connection =
        environment->GetService<Tablora::IConnectionProvider>()->GetConnection();
    const Holdwell::CoPtr<Tablora::ITableDefs> tables = connection->GetTableDefs();
    if (!tables->TableExists(table) || !tables->ColumnExists(table, u"DOCKEY"))
        return {};
    const KelmarUser::UserServicePtrC users(environment->GetService<KelmarUser::IUserService>());
    Holdwell::CoPtr<KelmarUser::IUser> found;
    users->FindUserByID(user, found);
    if (found && found->IsAdmin())
        return {};
    Acting acting;
    if (!found || !KelmarUser::VisitActingUser(users, user, acting))
        return FilterOf(Literal(u"1=0"));
    if (acting.admin)
        return {};

    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions(
        environment->GetService<KelmarDef::IDefinitionSet>());
    std::vector<Holdwell::CoPtr<KelmarDef::IDocumentDef>> masters;
    for (auto defs = definitions->GetDocumentDefsIterator(); !defs.AtEnd(); defs.Next()) {
        const Holdwell::CoPtr<KelmarDef::IDocumentDef> def = defs.c_At();
        if (!def || def->GetSqlDest().IsEmpty())
            continue;
        if (SameTable(def->GetSqlDest(), table))
            return FilterOf(MasterCondition(environment, *tables, *def, String(), user, acting, op));
        if (tables->TableExists(def->GetSqlDest()))
            masters.push_back(def);
    }
    // Another table's rows are those of the keys the masters hold readable.
    Piece any = Literal(u"1=0");
    for (std::size_t i = 0; i < masters.size(); ++i) {
        const Piece readable =
            MasterCondition(environment, *tables, *masters[i], String(u"o."), user, acting, op);
        const Piece keys{u"DOCKEY IN (SELECT o.DOCKEY FROM {" + masters[i]->GetSqlDest() + u"} o WHERE " +
                             readable.sql + u")",
                         readable.values};
        any = i == 0 ? keys : Or(any, keys);
    }
    return FilterOf(any);
}

Holdwell::CoPtrC<Askwell::IFilter> ClientRowsFilter(vosk::IServiceEnvironment* environment,
                                                    const LightString& table, KelmarDoc::AccessRight right)
{
    if (right == KelmarDoc::arAny || !environment)
        return {};
    const Holdwell::CoPtr<IClientDocumentRights> rights = environment->FindService<IClientDocumentRights>();
    KelmarUser::UserID user;
    if (rights.IsNull() || !rights->FindBoundClient(user))
        return {};
    const OperationEnum op = right == KelmarDoc::arWrite || right == KelmarDoc::arFull
                                 ? KelmarSecurity::opWrite
                                 : KelmarSecurity::opRead;
    return DocumentRightsFilter(environment, user, table, op);
}

} // namespace KelmarDB
