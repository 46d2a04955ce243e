/*
 * Keeps the library's German and English texts, hands them out by id in narrow or wide form, and
 * does the work due when the library loads. That work runs in the initialisers of namespace-scope
 * objects, in the order of their definitions: the string table is registered, the language message
 * gets its id, the COM scope opens, and the default language is read back from the table. The last
 * step depends on the first, so the definitions cannot be reordered freely. At unload the objects
 * go in reverse order, which closes COM while the registration still stands.
 */
#include "KelmarDef_Resources.h"

#include <KelmarDef_DefinitionSet.h>

#include <Faulter_Errors.h>
#include <Textura_Resources.h>
#include <Vexbind_CoInit.h>
#include <vosk_Messages.h>

#include <memory>

#include <platform/resources.h>

namespace KelmarDef {
namespace Private {

namespace {

// Ordered by id; entries added by later units go in their place.
constexpr platform::ResourceString kStrings[] = {
    // The definition reader's reports.
    {IDS_ERR_ONE_CHAR_ONLY, u"Der Wert des Attributs %s des Elements %s darf nur ein Zeichen enthalten.",
     u"The value of attribute %s of element %s must contain only one char."},
    {IDS_WARN_ELEMENT_IGNORED, u"Das XML-Element %s wird ignoriert.", u"XML element %s is ignored."},
    {IDS_WARN_ELEMENT_DEPRECATED, u"Das Element %s ist veraltet und wird ignoriert.",
     u"Usage of %s element is deprecated. Ignored."},
    {IDS_ERR_INVALID_DELIMITER_RULE, u"Die Trennzeichenregel %s ist nicht definiert.",
     u"DelimiterRule %s is not defined."},
    {IDS_ERR_INVALID_FIELDDEF, u"Das Segment %s enth\u00E4lt keine Felddefinition %s.",
     u"Segment %s does not contain FieldDef %s."},
    {IDS_ERR_INVALID_INDEX_SECTION, u"Der Indexabschnitt %s ist nicht definiert.",
     u"Index section %s is not defined."},
    {IDS_ERR_INVALID_SEGMENT, u"Das Segment %s ist nicht definiert.", u"Segment %s is not defined."},
    {IDS_ERR_INVALID_SHORTCUT, u"Das Tastenk\u00FCrzel %s ist ung\u00FCltig.", u"Shortcut %s is invalid."},
    {IDS_ERR_INVALID_TAG, u"Der Tag %s ist nicht definiert.", u"Tag %s is not defined."},
    // Masters of field definitions.
    {IDS_ERR_MASTER_FIELDDEF_RECURSION_1,
     u"Die Master-Felddefinition darf nicht von sich selbst abh\u00E4ngen",
     u"Master field definition may not depend on itself"},
    {IDS_ERR_MASTER_FIELDDEF_RECURSION_2,
     u"Die Master-Felddefinition darf nicht von ihrer abh\u00E4ngigen Felddefinition abh\u00E4ngen",
     u"Master field definition may not depend on it's dependant field definition"},
    {IDS_WARN_FIELDDEF_EXISTS_IN_FIELDDEF,
     u"Die Felddefinition %s konnte nicht angelegt werden. Die Felddefinition %s enth\u00E4lt sie bereits.",
     u"FieldDef %s could not be created. Such FieldDef already exists in FieldDef %s."},
    {IDS_WARN_FIELDDEF_EXISTS_IN_SEGMENT,
     u"Die Felddefinition %s konnte nicht angelegt werden. Das Segment %s enth\u00E4lt sie bereits.",
     u"FieldDef %s could not be created. Such FieldDef already exists in Segment %s."},
    {IDS_ERR_INVALID_INDEX_ENTRY,
     u"Ein Indexeintrag muss auf einen Indexabschnitt desselben Datentyps wie seine Felddefinition "
     u"verweisen\r\n Kontext: Segment=%s, Felddefinition=%s, Indexeintrag(Indexabschnitt=%s)",
     u"IndexEntry should refer to IndexSection of the same datatype as it's FieldDef\r\n Context: "
     u"Segment=%s, FieldDef=%s, IndexEntry(IndexSection=%s)"},
    {IDS_ERR_INVALID_REVERSED_ID,
     u"Der Indexabschnitt %s verweist im Attribut ReversedTo auf den nicht vorhandenen Indexabschnitt %s",
     u"IndexSection %s refers to non-existing IndexSection %s in ReversedTo attribute"},
    {IDS_ERR_MISPLACED_SOURCE_INDEXES,
     u"Die Indexdefinition %s muss vom Typ 'CrossArchive' sein, um SourceIndexes-Definitionen zu enthalten",
     u"IndexDef %s must be of 'CrossArchive' type to contain SourceIndexes definitions"},
    {IDS_WARN_DUPLICATE_TAG, u"Doppelte Tag-Definition: %s", u"Duplicate tag definition: %s"},
    {IDS_ERR_INVALID_VIEWREF, u"Ung\u00FCltiger Verweis auf eine Ansicht: %s", u"Invalid View reference: %s"},
    {IDS_ERR_CAN_NOT_SET_PARAGRAPH,
     u"Die Absatzverkn\u00FCpfung der Felddefinition %s kann nicht gesetzt werden, weil ihr Anzeigetyp %s "
     u"falsch ist",
     u"Can't set paragraph link to FieldDef %s because it has wrong DisplayType %s"},
    {IDS_ERR_INDEX_ENTRY_DOUBLED,
     u"Der Indexeintrag mit ID=%s ist in Felddefinition=%s, Segment=%s doppelt vorhanden",
     u"IndexEntry with ID=%s is doubled in FieldDef=%s, Segment=%s"},
    {IDS_ERR_VIRTUAL_INDEX_TERM_IS_EMPTY,
     u"Der virtuelle Indexbegriff (Indexabschnitt ID=%s, Segment=%s) muss eine Begriffsdefinition in der "
     u"Sprache 'Mask' enthalten.",
     u"VirtualIndexTerm (Index section ID=%s, Segment=%s) must contain term definition in 'Mask' language."},
    {IDS_ERR_INVALID_NAMESPACE,
     u"Der Kelmar-Definitionsnamensraum xmlns:kx=%s stimmt nicht mit dem unterst\u00FCtzten %s \u00FCberein."
     u"\r\n Bitte verwenden Sie den unterst\u00FCtzten, um unvorhersehbare Fehler zu vermeiden.",
     u"The Kelmar definition NameSpace xmlns:kx=%s doesn't match the supported one %s.\r\n To avoid "
     u"unpredictable errors please use the supported one."},
    // The library's default language id, read as an integer when the library loads.
    {IDS_LCID, u"0x409", u"0x409"},
    {IDS_CANNOT_FIND_DOC_DEF, u"Dokumentdefinition %s ist in der Definitionsdatei nicht vorhanden.",
     u"Document definition %s is not found in definition file."},
    {IDS_CANNOT_FIND_FIELD_DEF, u"Felddefinition %s ist in der Definitionsdatei nicht vorhanden",
     u"Field definition %s is not found in definition file"},
    {IDS_CANNOT_FIND_SEGMENT, u"Segment %s ist in der Definitionsdatei nicht vorhanden",
     u"Segment %s is not found in definition file"},
    {IDS_WARN_DUPLICATE_TAG_IGNORE_CASE,
     u"Doppelte Tag-Definitionen (Vergleich ohne Ber\u00FCcksichtigung der Gro\u00DF-/Kleinschreibung): %s "
     u"und %s",
     u"Duplicate tag definitions (case-insensitive comparison): %s and %s"},
    // Condition texts.
    {IDS_ERR_EXPRESSION_EXPECTED, u"Ausdruck erwartet", u"Expression expected"},
    {IDS_ERR_UNEXPECTED_CLOSING_PARANTHESIS, u"Unerwartete schlie\u00DFende Klammer",
     u"Unexpected closing parenthesis"},
    {IDS_ERR_LITERAL_EXPECTED, u"Literal erwartet", u"Literal expected"},
    {IDS_ERR_UNEXPECTED_EXPRESSION, u"Unerwarteter Ausdruck in der Anweisung: %s",
     u"Unexpected expression in statement: %s"},
    {IDS_ERR_UNCLOSED_VALUE, u"Nicht abgeschlossener Feldwert in der Anweisung: %s",
     u"Unclosed field value in statement: %s"},
    {IDS_ERR_INVALID_BLOCK_PATH, u"Ung\u00FCltiger Blockpfad in der Anweisung: %s",
     u"Invalid Block path in statement: %s"},
    {IDS_ERR_FIELD_DEF_NOT_FOUND, u"Felddefinition %s nicht gefunden", u"Field definition %s not found"},
    {IDS_ERR_FIELD_REFERENCE_EXPECTED, u"Feldreferenz erwartet", u"Field reference expected"},
    // SQL destinations.
    {IDS_DEFAULT_KEYCOL_ALREADY_DEFINED,
     u"Die Standard-Schl\u00FCsselspalte ist bereits definiert [%s].\nNeue Schl\u00FCsselspalte: %s",
     u"Default KeyColumn already defined [%s].\nNew KeyColumn string: %s"},
    {IDS_DIFFERNT_SQLDEST_DOCKEYCOLUMN,
     u"F\u00FCr SqlDest und das Attribut DocKeyColumn k\u00F6nnen keine verschiedenen Tabellennamen "
     u"verwendet werden.\n\nTabellenname von SqlDest: %s\nTabellenname von DocKeyColumn: %s",
     u"It is impossible to use different table names for SqlDest and DocKeyColumn attribute.\n\nSqlDest "
     u"table name: %s\nDocKeyColumn table name: %s"},
    {IDS_DIFFERNT_SQLDEST_BLOCKEYCOLUMN,
     u"F\u00FCr SqlDest und das Attribut BlockKeyColumn k\u00F6nnen keine verschiedenen Tabellennamen "
     u"verwendet werden.\n\nTabellenname von SqlDest: %s\nTabellenname von BlockKeyColumn: %s",
     u"It is impossible to use different table names for SqlDest and BlockKeyColumn attribute.\n\nSqlDest "
     u"table name: %s\nBlockKeyColumn table name: %s"},
    {IDS_DIFFERNT_SQLDEST_DETAILTAGCOLUMN,
     u"F\u00FCr SqlDest und das Attribut DetailTagColumn k\u00F6nnen keine verschiedenen Tabellennamen "
     u"verwendet werden.\n\nTabellenname von SqlDest: %s\nTabellenname von DetailTagColumn: %s",
     u"It is impossible to use different table names for SqlDest and DetailTagColumn attribute.\n\nSqlDest "
     u"table name: %s\nDetailTagColumn table name: %s"},
    {IDS_DIFFERNT_SQLDEST_DETAILNUMBERCOLUMN,
     u"F\u00FCr SqlDest und das Attribut DetailNumberColumn k\u00F6nnen keine verschiedenen Tabellennamen "
     u"verwendet werden.\n\nTabellenname von SqlDest: %s\nTabellenname von DetailNumberColumn: %s",
     u"It is impossible to use different table names for SqlDest and DetailNumberColumn "
     u"attribute.\n\nSqlDest table name: %s\nDetailNumberColumn table name: %s"},
    {IDS_DIFFERNT_SQLDEST_PARENTBLOCKKEYCOLUMN,
     u"F\u00FCr SqlDest und das Attribut ParentBlockKeyColumn k\u00F6nnen keine verschiedenen Tabellennamen "
     u"verwendet werden.\n\nTabellenname von SqlDest: %s\nTabellenname von ParentBlockKeyColumn: %s",
     u"It is impossible to use different table names for SqlDest and ParentBlockKeyColumn "
     u"attribute.\n\nSqlDest table name: %s\nParentBlockKeyColumn table name: %s"},
    // Views of segments.
    {IDS_ERR_VIEW_TAG_NOT_IN_SEGMENT,
     u"Der in der Ansicht verwendete Tag %s ist in der Definitionsdatei definiert, aber nicht im Segment %s.",
     u"Tag %s used in view is defined in definition file but it is not defined in the segment %s."},
    // Field definitions in the definition reader.
    {IDS_WARN_KEY_FIELD_REPEATED, u"Das Schl\u00FCsselfeld %s des Segments kann kein wiederholtes Feld sein.",
     u"Key field %s of segment can't be a repeated field."},
    {IDS_ERR_REPEATED_FIELD_IN_GROUP,
     u"Das wiederholte Feld %s ist in der wiederholten Gruppe %s nicht erlaubt.",
     u"Repeated field %s is not allowed inside repeated group %s."},
    {IDS_WARN_DUPLICATE_FIELDDEF_IGNORE_CASE,
     u"Doppelte Felddefinitionen (ohne Unterscheidung der Gro\u00DF-/Kleinschreibung): %s und %s im Segment "
     u"%s",
     u"Duplicate field definitions (case-insensitive comparison): %s and %s within segment %s"},
    {IDS_WARN_DUPLICATE_CHILD_FIELDDEF_IGNORE_CASE,
     u"Doppelte Felddefinitionen (ohne Unterscheidung der Gro\u00DF-/Kleinschreibung): %s und %s im Feld "
     u"%s.%s",
     u"Duplicate field definitions (case-insensitive comparison): %s and %s within field %s.%s"},
    {IDS_WARN_INVALID_SOURCE_FIELDS,
     u"Das Attribut SourceFields ist ung\u00FCltig.\r\nTagID: %s, Wert: %s\r\nGrund: %s\r\n",
     u"SourceFields attribute is invalid.\r\nTagID: %s, value: %s\r\nReason: %s\r\n"},
    {IDS_REASON_SOURCE_FIELDS_IN_GROUP_ONLY, u"Das Attribut %s ist nur in einer wiederholten Gruppe erlaubt.",
     u"%s attribute allowed only in repeated group."},
    {IDS_REASON_SOURCE_FIELD_NOT_CHILD,
     u"Die Felddefinition mit TagID=%s ist kein Kind der Felddefinition mit TagID=%s",
     u"FieldDef with TagID=%s is not a child of FieldDef with TagID=%s"},
    {IDS_ERR_VIRTUAL_TERM_PRIMARY_FIELD_EXISTS,
     u"Der virtuelle Indexbegriff mit dem Prim\u00E4rfeld %s ist bereits definiert.",
     u"VirtualIndexTerm with PrimaryFieldTagID %s is already defined."},
    // Frames, block definitions and references of the definition reader.
    {IDS_ERR_FRAMEDEF_EXISTS, u"Die Rahmendefinition %s ist bereits definiert.",
     u"FrameDef %s is already defined."},
    {IDS_ERR_BLOCKDEF_EXISTS, u"Die Blockdefinition %s ist in der Blockdefinition %s bereits definiert.",
     u"BlockDef %s is already defined in BlockDef %s."},
    {IDS_ERR_REFERENCE_WITHOUT_FOREIGN_KEY,
     u"Der Verweis im Segment mit der ID %s muss einen Fremdschl\u00FCssel haben.",
     u"Reference in segment with id %s must have foreign key."},
    {IDS_WARN_REPEATED_PRIMARY_FIELD,
     u"Das wiederholte Feld %s kann nicht das Prim\u00E4rfeld eines Verweises mit untergeordneten Feldern "
     u"sein.",
     u"Repeated field %s can't be a primary field for reference with subordinate fields."},
    {IDS_WARN_REFERENCE_EXISTS,
     u"Der Verweis mit der ID %s existiert im Segment %s bereits. Der Verweis wird ignoriert.",
     u"Reference with id %s already exists in segment %s. Reference will be ignored."},
    {IDS_WARN_ID_BREAKS_SCRIPT_PATH,
     u"Die %s-ID %s enth\u00E4lt '/', '\\' oder ein Steuerzeichen oder ist '.' oder '..': ein Skriptpfad "
     u"kann "
     u"sie nicht aufnehmen",
     u"The %s ID %s holds '/', '\\' or a control character or is '.' or '..': a script path cannot hold it"},
    {IDS_WARN_FOREIGN_KEY_REPLACED,
     u"Der Fremdschl\u00FCssel des Verweises ist bereits definiert und wird ersetzt. Alter Wert: %s, neuer "
     u"Wert: %s",
     u"Foreign key for reference has been already defined and will be replaced. Old value: %s, new value: "
     u"%s"},
    {IDS_ERR_QUESTION_MARK_RULE_MISSING, u"Die Fragezeichenregel mit dem Namen %s existiert nicht.",
     u"QuestionMarkRule with name %s does not exist."},
    {IDS_ERR_REFERENCES_CHECK_FAILED,
     u"Die Pr\u00FCfung der Verweise ist fehlgeschlagen.\r\n\r\n%s\r\nAlle ung\u00FCltigen Verweise wurden "
     u"entfernt",
     u"References check has failed.\r\n\r\n%s\r\nAll invalid references have been removed"},
    {IDS_REFCHECK_INVALID_SEGMENT, u"Ung\u00FCltige Segmentdefinition: %s",
     u"Invalid segment definition: %s"},
    {IDS_REFCHECK_BROKEN_REFERENCE, u"- Fehlerhafte Verweisdefinition: Fremdschl\u00FCssel=%s im Segment %s",
     u"- Broken Reference definition: ForeignKey=%s in segment %s"},
    {IDS_REFCHECK_REASON, u"- Grund: %s", u"- Reason: %s"},
    {IDS_REFCHECK_NO_DOCUMENT_DEF, u"Die Dokumentdefinition mit id=%s wurde nicht gefunden",
     u"Couldn't find Document definition with id=%s"},
    {IDS_REFCHECK_NO_SEGMENT,
     u"Das Segment mit id=%s wurde in der Dokumentdefinition mit id=%s nicht gefunden",
     u"Couldn't find segment with id=%s in Document definition with id=%s"},
    {IDS_REFCHECK_NO_FIELD_DEF, u"Die Felddefinition mit path=%s wurde im Segment mit id=%s nicht gefunden",
     u"Couldn't find Field definition with path=%s in segment with id=%s"},
    {IDS_REFCHECK_KEY_WITHOUT_SQLDEST,
     u"Die Felddefinition mit path=%s kann nicht als Fremdschl\u00FCssel dienen, weil sie im Segment %s kein "
     u"SqlDest hat",
     u"You can't use Field definition with path=%s as foreign key because it hasn't any SqlDest in segment "
     u"%s"},
    {IDS_ERR_REFERENCE_SOURCE_NOT_FOUND,
     u"Fehler im Segment: %s, Verweis: %s.\r\nDie Quellfelddefinition %s wurde im Quellsegment %s f\u00FCr "
     u"den "
     u"Tag %s nicht gefunden.",
     u"Error in segment: %s, reference: %s.\r\nSource field definition: %s not found in source segment: %s "
     u"for "
     u"tag: %s."},
    {IDS_ERR_REFERENCE_SOURCE_NO_SQLDEST,
     u"Fehler im Segment: %s, Verweis: %s.\r\nDie Quellfelddefinition %s aus dem Quellsegment %s hat kein "
     u"SqlDest.",
     u"Error in segment: %s, reference: %s.\r\nSource field definition: %s from source segment: %s has no "
     u"SqlDest."},
    {IDS_ERR_NEGATIVE_ENUM_VALUE, u"Der Wert %d eines Eintrags des Aufz\u00E4hlungstyps %s ist negativ.",
     u"Value %d of an item of enumeration type %s is negative."},
    {IDS_ERR_NEGATIVE_INCREMENT_STEP, u"Die Schrittweite %d der Hochz\u00E4hlregel ist negativ.",
     u"Step %d of the increment rule is negative."},
    {IDS_ERR_EXPRESSION_TOO_DEEP,
     u"Der Ausdruck ist an Position %d zu tief verschachtelt (mehr als %d Operatoren, Klammern und "
     u"Methoden).",
     u"The expression is nested too deeply at position %d (more than %d operators, parentheses and "
     u"methods)."},
    // The mask XML reader.
    {IDS_ERR_MASK_LEFT_PART_INVALID, u"Der linke Teil des Ausdrucks %s ist ung\u00FCltig.",
     u"Left part of expression %s is invalid."},
    {IDS_ERR_MASK_MAXLENGTH_NOT_POSITIVE, u"MaxLength muss positiv sein", u"MaxLength must be positive"},
    {IDS_ERR_MASK_INVALID_CONDITION, u"Ung\u00FCltige Bedingung.", u"Invalid Condition."},
    {IDS_ERR_MASK_EXPRESSION_NOT_COMPLETE, u"Der Ausdruck ist nicht vollst\u00E4ndig.",
     u"Expression is not complete."},
    {IDS_ERR_MASK_ELEMENT_EMPTY, u"Das Element %s darf nicht leer sein.", u"Element %s cannot be empty."},
    {IDS_ERR_MASK_EMPTY, u"Die Maske darf nicht leer sein.", u"Mask may not be empty."},
    {IDS_ERR_MASK_FIELDDEF_NOT_FOUND, u"Die Felddefinition %s ist im Segment %s nicht vorhanden.",
     u"FieldDef %s is not found in segment %s."},
    {IDS_ERR_MASK_TOO_MANY_ELEMENTS, u"Die Maske hat mehr als %d Elemente.",
     u"The mask has more than %d elements."},
    // Parts of document and block keys.
    {IDS_ERR_DOC_TYPE_TOO_LONG,
     u"Dokumentdefinition %s: ihre ID ist der Typ ihrer Dokumentschl\u00FCssel und darf h\u00F6chstens 8 "
     u"Zeichen haben.",
     u"Document definition %s: its ID is the type of its document keys and may have at most 8 characters."},
    {IDS_ERR_ROOT_SEGMENT_TOO_LONG,
     u"Segment %s des Wurzelblocks der Dokumentdefinition %s: seine ID ist der Typ der Schl\u00FCssel des "
     u"Wurzelblocks und darf h\u00F6chstens 8 Zeichen haben.",
     u"Segment %s of the root block of document definition %s: its ID is the type of the root block's keys "
     u"and may have at most 8 characters."},
    {IDS_ERR_KEY_NUMBER_TOO_LONG, u"Die Schl\u00FCsselnummer %s ist l\u00E4nger als 8 Zeichen.",
     u"Key number %s is longer than 8 characters."},
    {IDS_ERR_KEY_SUFFIX_TOO_LONG, u"Das Schl\u00FCsselsuffix %s ist l\u00E4nger als 32 Zeichen.",
     u"Key suffix %s is longer than 32 characters."},
    {IDS_ERR_QUESTION_MARK_RULE_EXISTS, u"Die Fragezeichenregel mit dem Namen %s existiert bereits.",
     u"QuestionMarkRule with name %s already exist."},
    // Records of definition files that find no object to belong to.
    {IDS_DEF_FMT_OUTSIDE_SEGMENT,
     u"FMT muss innerhalb einer Segmentdefinition stehen: Zeile %d, die Ansicht %s wurde nicht angelegt.",
     u"FMT must be inside of segment definition: line %d, view %s was not added."},
    {IDS_DEF_DLT_OUTSIDE_SYS,
     u"DLT muss auf die SYS-Definition folgen: Zeile %d, der Wert %s wird ignoriert.",
     u"DLT must follow the SYS definition: line %d, value %s is ignored."},
    {IDS_DEF_SGF_WITHOUT_FIELD,
     u"SGF geh\u00F6rt zu keinem Feld, weil alle Tags der SGT-Definition ignoriert wurden: Zeile %d, Tags "
     u"%s.",
     u"SGF has no field to belong to, because every tag of the SGT definition was ignored: line %d, tags "
     u"%s."},
    {IDS_DEF_DTR_TWICE, u"DTR %s ist bereits definiert; die Definition in Zeile %d wird ignoriert.",
     u"DTR %s is already defined; the definition in line %d is ignored."},
    // Group names of the B-text character palette.
    {IDS_BTEXT_DIACRITICAL_MARKS, u"Diakritische Zeichen", u"Combining Diacritical Marks"},
    {IDS_BTEXT_LATIN, u"Lateinisch", u"Latin"},
    {IDS_BTEXT_GREEK, u"Griechisch", u"Greek"},
    {IDS_BTEXT_GREEK_EXTENDED, u"Griechisch, erweitert", u"Greek Extended"},
};
// Makes kStrings known to the resource lookup, with English as the language argument. The table is
// constexpr, so it is complete before this constructor runs, and it lasts as long as the library
// does. The definition has to stay above LCID_KELMAR_DEFAULT, whose initialiser already loads an
// entry. The two texts of an entry carry the same placeholders in the same order, so one argument
// list fits either language: IDS_DEF_DTR_TWICE takes %s and then %d in both. A changed text must
// keep that match.
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

// Goes with the id and its name into the three loads of this unit, so that they give the same
// source. The doubled backslash is a C++ escape; the text holds a single one. As a constant it is
// ready for the initialisers that run while the library loads.
constexpr const char* kSource = "source\\kelmardef";

// Resource 1025 as an integer ("0x" marks hexadecimal).
unsigned long ReadDefaultLanguage()
{
    // Both languages of this entry hold the same text, 0x409, so the outcome does not hinge on the
    // language in force while the library loads. That matters because the result is itself the
    // default language. An edit of the entry has to change both texts alike.
    const Textura::StringT<char16_t> text =
        Textura::_DbgLoadResStrFromModuleW(PLATFORM_THIS_MODULE(), IDS_LCID, "IDS_LCID", kSource, 0);
    // Receives the number from ToInt, which reports success separately through its return value.
    // The 0 set here is therefore not mistaken for a language when the conversion fails.
    int value = 0;
    // For the table's 0x409 the conversion gives 4 * 256 + 0 * 16 + 9 = 1033. A text that is no
    // integer raises an error that quotes it. Since this function runs in the initialiser of a
    // global, the error would strike while the library loads, before a caller could put a handler
    // round it, so the entry must stay a readable integer.
    if (!text.ToInt(value, 0, 0, true))
        Faulter::ThrowException(u"Cannot convert to integer: %s", text);
    // ToInt fills a signed int, while the language variable is an unsigned long. 1033 passes the
    // cast unchanged; the entry has to stay non-negative, because a negative number would wrap
    // round to a very large one.
    return static_cast<unsigned long>(value);
}

// The library's COM scope, opened when it loads and closed when it unloads; a
// loading thread that already runs in another model keeps its own.
struct LibraryComScope
{
    // Runs in the initialiser of kComScope, on the thread that loads the library. It leaves the
    // object in one of two states, with an open scope or with an empty pointer, and the implicit
    // destructor copes with both. The caller is not told which one came about.
    LibraryComScope()
    {
        // An exception that leaves the initialiser of a global cannot be caught by the library's
        // users, so a refused COM start has to end here. The handler needs no statement: when the
        // construction throws, make_unique frees the memory, the assignment is not reached, and
        // scope keeps its null. Loading then goes on with the next definition.
        try {
            // Asks for a single-threaded apartment. COM fixes a thread's model at its first
            // initialisation and refuses a different one, so a loading thread that is already
            // multithreaded ends up in the handler below. A thread that is already
            // apartment-threaded can be initialised again; COM counts the calls, and each success
            // needs its own close.
            scope = std::make_unique<Vexbind::CoInit>(COINIT_APARTMENTTHREADED);
        } catch (...) {
        }
    }
    // Null when the scope could not be opened. Holding a pointer instead of a CoInit member lets
    // the object exist without an open scope, and it ties the close to a successful open. COM
    // counts initialisations per thread, so a close without its open would take away one that the
    // host program still relies on.
    std::unique_ptr<Vexbind::CoInit> scope;
};

} // namespace

// Gives an entry in narrow characters. The caller passes the id twice, as a number and as its
// spelled name, the way ReadDefaultLanguage passes IDS_LCID and "IDS_LCID"; keep the two in step.
// This is not the Windows function of the same name: inside KelmarDef::Private it hides that one
// for unqualified calls, and it returns a string object instead of filling a caller's buffer.
Textura::StringT<char> LoadStringA(unsigned id, const char* idText)
{
    // No format arguments go in, so filling an entry's %s and %d is left to the caller. The module
    // macro is expanded in this unit, next to the table, so callers need not know or pass a
    // module.
    return Textura::_DbgLoadResStrFromModuleA(PLATFORM_THIS_MODULE(), id, idText, kSource, 0);
}

// Wide counterpart of LoadStringA, with the same two arguments. The table's texts are written as
// char16_t, so this form has the character type in which they are stored. Code that runs during
// loading can rely on it only once kResources is constructed: in this unit that holds for the
// definitions below it, while C++ fixes no order towards the global initialisers of other units.
Textura::StringT<char16_t> LoadStringW(unsigned id, const char* idText)
{
    // ReadDefaultLanguage makes this same call itself, and LoadStringA makes the narrow one. A
    // change to the module, the source name or the last argument therefore concerns three places.
    return Textura::_DbgLoadResStrFromModuleW(PLATFORM_THIS_MODULE(), id, idText, kSource, 0);
}

} // namespace Private

// Set once when the library loads (this unit's constants come first, so the string
// table is registered by then); Linux has no thread attach that would set it again.
int MID_KELMARDEF_DEFINITIONSET_LANGUAGE_CHANGED = vosk::Messages_::GenerateMessageID_();

namespace {
// Comes after the table and the message id and before the default language. Constructing it is its
// whole use in this unit. COM is initialised per thread, so the scope covers the loading thread; a
// thread started later has to see to its own COM scope. Destruction runs backwards, so this scope
// closes before kResources goes.
const Private::LibraryComScope kComScope;
} // namespace

} // namespace KelmarDef

// Holds 1033 once this unit is initialised. Until then it is 0, the value static storage starts
// with, and a global initialiser in another unit may run early enough to see that 0. The
// definition must stay below kResources, since ReadDefaultLanguage looks up an entry of the
// registered table. The variable lies in the global namespace, hence the qualified call, and it is
// not const, so other code can assign a different language.
unsigned long LCID_KELMAR_DEFAULT = KelmarDef::Private::ReadDefaultLanguage();
