#include "kelmaridxstream_resources.h"

#include <Textura_Resources.h>

#include <platform/resources.h>

namespace KelmarIdxStream {
namespace Private {
namespace {

// Ordered by id; entries added by later units go in their place.
constexpr platform::ResourceString kStrings[] = {
    {IDS_UNKNOWN_USER, u"Unbekannter Benutzer", u"Unknown user"},
    {IDS_EXPR_IS_MISSING, u"%s ist unvollst\u00E4ndig: Ausdruck fehlt",
     u"%s is not complete: expression is missing"},
    {IDS_BIN_EXPR_ISNT_COMPLETE, u"Bin\u00E4rer Ausdruck ist unvollst\u00E4ndig.",
     u"Binary expression is not complete."},
    {IDS_EXPR_LEFT_MISSING, u"Ausdruck %s ist unvollst\u00E4ndig: linker Teil fehlt",
     u"%s expression is not complete: left part is missing"},
    {IDS_EXPR_RIGHT_MISSING, u"Ausdruck %s ist unvollst\u00E4ndig: rechter Teil fehlt",
     u"%s expression is not complete: right part is missing"},
    {IDS_LOG_NOT_ISNT_ALLOWED, u"Logisches NOT ist auf einen Ausdruck vom Typ %s nicht anwendbar",
     u"Logical NOT is not applicable to expression of type %s"},
    {IDS_WHERE_KEY_RANGE_SET_RIGHT_EXPECTED,
     u"WHERE_KEY_RANGE_SET-Fehler: Der rechte Ausdruck muss eine g\u00FCltige Schl\u00FCsselbereichsmenge "
     u"darstellen.\r\nBeispiel: \"key01-key02; key03-key04; key05-key06\"",
     u"WHERE_KEY_RANGE_SET error: right expression should represent a valid KeyRangeSet.\r\nExample: "
     u"\"key01-key02; key03-key04; key05-key06\""},
    {IDS_LIKE_LEFT_EXPECTED, u"Fehler im LIKE-Ausdruck: Linker Bezeichner oder linkes Literal erwartet.",
     u"LIKE expression error: Left indentifier or literal expected."},
    {IDS_THES_LEFT_EXPECTED, u"Fehler im '::'-Ausdruck: Linker Bezeichner oder linkes Literal erwartet.",
     u"'::' expression error: Left indentifier or literal expected."},
    {IDS_THES_NOT_FOUND,
     u"Thesaurus mit dem Namen %s f\u00FCr den Indexabschnitt %s wurde nicht gefunden.\r\nBitte gleichen Sie "
     u"die Definitionsdatei mit der Datenbank ab.",
     u"Cannot find thesaurus witn name %s for IndexSection %s.\r\nPlease synchronize the definition file "
     u"with the database."},
    {IDS_THES_RIGHT_EXPECTED, u"Fehler im '::'-Operator: Rechte Zeichenfolge erwartet.",
     u"'::' operator error: Right literal string expected."},
    {IDS_RIGHT_PART_NOT_SUPPORTED,
     u"Ein Ausdruck vom Typ %s unterst\u00FCtzt den Ausdruck %s nicht als rechten Teil. Verwenden Sie "
     u"Klammern, um diesen Fehler zu beheben.",
     u"Expression of type %s doesn't support expression %s as it's rigth part. Use brackets to eliminate "
     u"this error."},
    {IDS_SECTION_ID_NOT_DETECTED,
     u"Die Indexabschnitts-ID f\u00FCr einen Ausdruck vom Typ %s kann nicht ermittelt werden.",
     u"Cannot detect IndexSection ID for expression of type %s."},
    {IDS_COMPARISON_LEFT_EXPECTED,
     u"Fehler im Vergleichsausdruck: Linker Bezeichner oder linkes Literal erwartet.",
     u"Comparison expression error: Left indentifier or literal expected."},
    {IDS_COMPARISON_RIGHT_EXPECTED,
     u"Fehler im Vergleichsausdruck: Rechter Bezeichner oder rechtes Literal erwartet.",
     u"Comparison expression error: Right indentifier or literal expected."},
    {IDS_PHRASE_LEFT_EXPECTED, u"Fehler im Phrasenvergleich: Linker Bezeichner oder linkes Literal erwartet.",
     u"Phrase comparison expression error: Left indentifier or literal expected."},
    {IDS_PHRASE_RIGHT_EXPECTED, u"Fehler im Phrasenvergleich: Rechtes Literal (Phrase) erwartet.",
     u"Phrase comparison expression error: Right literal(phrase) expected."},
    {IDS_TERNARY_EXPR_ISNT_COMPLETE, u"Tern\u00E4rer Ausdruck ist unvollst\u00E4ndig.",
     u"Ternary expression is not complete."},
    {IDS_EMPTY_STRING_TO_TERM,
     u"Fehler: Eine leere Zeichenfolge kann nicht in einen Termwert umgewandelt werden.",
     u"Error: impossible to convert empty string to term value."},
    {IDS_STRING_TO_TERM, u"Fehler: Die Zeichenfolge kann nicht in einen Termwert umgewandelt werden.",
     u"Error: impossible to convert string to term value."},
    {IDS_EXPR_ISNT_EXPECTED, u"Ein Ausdruck vom Typ %s wird in diesem Zusammenhang nicht erwartet.",
     u"Expression of type %s is not expected in this context."},
    {IDS_INDEX_EXPORT_INTERRUPTED, u"Der Indexexport wurde abgebrochen.",
     u"Index export has been interrupted."},
    {IDS_INDEXING_QUEUE_INTERRUPTED, u"Die Indizierung wurde abgebrochen.",
     u"Indexing process has been interrupted."},
    {IDS_INDEXING_PROGRESS, u"Dokument %s wird indiziert.", u"Indexing document %s."},

    {IDS_INDEX_SORT_DOC_KEYS, u"Dokumentschl\u00FCssel werden sortiert...", u"Sorting document keys..."},
    {IDS_INDEX_SAVE_DOC_KEYS, u"Dokumentschl\u00FCssel werden gespeichert...", u"Saving document keys..."},
    {IDS_INDEX_SORT_BLOCK_KEYS, u"Blockschl\u00FCssel werden sortiert...", u"Sorting block keys..."},
    {IDS_INDEX_SAVE_BLOCK_KEYS, u"Blockschl\u00FCssel werden gespeichert...", u"Saving block keys..."},
    {IDS_INDEX_SORT_DESCR, u"Deskriptoren werden sortiert...", u"Sorting descriptors..."},
    {IDS_INDEX_SAVE_DESCR, u"Deskriptoren werden gespeichert...", u"Saving descriptors..."},
    {IDS_INDEX_SORT_DESCR_BY_DOC, u"Deskriptoren werden nach Dokumentinfo sortiert...",
     u"Sorting descriptors by document info..."},
    {IDS_INDEX_SAVE_DESCR_BY_DOC, u"Deskriptoren werden nach Dokumentinfo gespeichert...",
     u"Saving descriptors by document info..."},

    {IDS_INDEX_EXPORT_CANT_MOVE_FILE,
     u"Das Exportergebnis kann nicht an das angegebene Ziel verschoben werden: '%s'. Das Exportergebnis "
     u"liegt unter %s",
     u"Can not move export result to specified destination: '%s'. Export result is available at %s"},
    {IDS_INDEXDEFID_NOT_FOUND, u"IndexDefID %s wurde in der angegebenen Definitionsmenge nicht gefunden",
     u"IndexDefID %s is not found in the specified DefinitionSet"},
    {IDS_INDEX_EXISTS, u"Index %s existiert bereits", u"Index %s already exists"},
    {IDS_INDEX_ISNT_VALID, u"Index %s ist ung\u00FCltig", u"Index %s is not valid"},
    {IDS_INDEX_CORRUPTED,
     u"Die Indexinformationen konnten nicht gelesen werden - der Index ist m\u00F6glicherweise "
     u"besch\u00E4digt. Bitte bauen Sie die Indexdatei neu auf.",
     u"Could not read index information - possibly index is corrupted. Please rebuild the index file."},
    {IDS_INDEX_INCONSISTENT,
     u"Der Index ist in einem inkonsistenten Zustand. Bitte bauen Sie die Indexdatei neu auf.",
     u"Index is in inconsistent state. Please rebuild the index file."},
    {IDS_INDEX_VERSION_MISMATCH,
     u"Indexversion stimmt nicht \u00FCberein. Erwartete Version: '%s', im Index gefundene Version: '%s'.",
     u"Index version mismatch. Expected version: '%s', version extracted from index: '%s'."},
    {IDS_INDEXID_MISMATCH,
     u"IndexID stimmt nicht \u00FCberein. Erwartete IndexID: '%s', im Index gefundene IndexID: '%s'.",
     u"IndexID mismatch. Expected IndexID: '%s', IndexID extracted from index: '%s'."},
    {IDS_INDEXDEFID_MISMATCH,
     u"IndexDefID stimmt nicht \u00FCberein. Erwartete IndexDefID: '%s', im Index gefundene IndexDefID: "
     u"'%s'.",
     u"IndexDefID mismatch. Expected IndexDefID: '%s', IndexDefID extracted from index: '%s'."},
    {IDS_INDEX_LANG_MISMATCH,
     u"Indexsprache stimmt nicht \u00FCberein. Erwartete Sprache: '%s', im Index gefundene Sprache: '%s'.",
     u"Index language mismatch. Expected language: '%s', language extracted from index: '%s'."},
    {IDS_INDEX_BUILD_WITH_DIFFERENT_DEFSET,
     u"Dieser Index wurde mit einer anderen Definitionsmenge erstellt.\r\nDie Indexdefinition (ID=%s) stimmt "
     u"nicht mit der aktuellen Definitionsdatei \u00FCberein.",
     u"This index was created with another definition set.\r\nThe index definition (ID=%s) is not the same "
     u"as in the current definition file."},
    {IDS_VIRTUAL_TERMS_WITH_DIFFERENT_DEFSET,
     u"Die Definition des VirtualIndexTerm, mit der dieser Index erstellt wurde, stimmt nicht mit der "
     u"aktuellen\r\nDefinition \u00FCberein: Segment=%s, VirtualIndexTerm mit sectionID=%s und "
     u"PrimaryFieldTagID=%s.",
     u"The definition of VirtualIndexTerm that this index was built with doesn't match the "
     u"current\r\ndefinition found in Segment=%s, VirtualIndexTerm with sectionID=%s and "
     u"PrimaryFieldTagID=%s."},
    {IDS_EXPRESSION_NAME, u"Ausdruck", u"Expression"},
    {IDS_OPERATOR_IS_EXPECTED, u"Operator wird erwartet", u"Operator expected"},
    {IDS_LITERAL_STRING_NAME, u"Zeichenfolge", u"Literal string"},
    {IDS_PARENTHESES_NAME, u"() (Klammern)", u"() (parentheses)"},
    {IDS_ERR_UNARY_EXPRESSION_ISNT_COMPLETE, u"Un\u00E4rer Ausdruck ist unvollst\u00E4ndig.",
     u"Unary expression is not complete."},
    {IDS_UNARY_EXPRESSION_NAME, u"Un\u00E4rer Ausdruck", u"Unary expression"},
    {IDS_INTERSECTS_RIGHT_NOT_TIME_RANGE,
     u"Fehler im INTERSECTS-Ausdruck: Der rechte Ausdruck muss einen g\u00FCltigen Zeitraum darstellen.",
     u"Intersects expression error: Right expression should represent a valid time interval."},
    {IDS_INTERSECTS_NO_REVERSED_SECTION,
     u"Fehler im INTERSECTS-Ausdruck: Der verkn\u00FCpfte umgekehrte Abschnitt wurde nicht gefunden.\nBitte "
     u"pr\u00FCfen Sie die Einstellungen des Abschnitts in Ihrer Definitionsdatei.",
     u"Intersects expression error: Unable to find linked reversed section.\nPlease check settings for the "
     u"section in your definition file."},
    {IDS_BINARY_EXPRESSION_NAME, u"Bin\u00E4rer Ausdruck", u"Binary expression"},
    {IDS_COMPARISON_NAME, u"Vergleich", u"Comparison"},
    {IDS_NO_MATCHING_INDEX_SECTION, u"Kein passender Indexabschnitt in Definitionsdatei gefunden f\u00FCr ",
     u"No matching index section found in the definition file for "},
    {IDS_CHOOSE_LABEL_ID_ENTRY, u" Bitte einen Listeneintrag der Form 'label[id]' w\u00E4hlen: ",
     u" Please choose a list entry of the form 'label[id]': "},
    {IDS_EMPTY_ENTRY_TO_SECTION, u"Fehler: leerer Eintrag kann nicht in Indexabschnitt umgewandelt werden.",
     u"Error: an empty entry cannot be converted to an index section."},
    {IDS_STRING_TO_SECTION, u"Fehler: Zeichenfolge kann nicht in Indexabschnitt umgewandelt werden.",
     u"Error: the string cannot be converted to an index section."},
    {IDS_QLP_EXPRESSION_EXPECTED, u"Ausdruck erwartet", u"Expression expected"},
    {IDS_QLP_OPENING_PARENTHESIS_EXPECTED, u"\u00D6ffnende Klammer erwartet",
     u"Opening parenthesis expected"},
    {IDS_QLP_CLOSING_PARENTHESIS_EXPECTED, u"Schlie\u00DFende Klammer erwartet",
     u"Closing parenthesis expected"},
    {IDS_QLP_INVALID_LITERAL_STRING, u"Ung\u00FCltige Zeichenfolge", u"Invalid literal string"},
    {IDS_QLP_TERM_EXPECTED, u"Term erwartet", u"Term expected"},
    {IDS_QLP_AND_EXPECTED, u"AND wird erwartet", u"AND is expected"},
    {IDS_QLP_UNEXPECTED_CLOSING_PAR, u"Unerwartete schlie\u00DFende Klammer",
     u"Unexpected closing parenthesis"},
    {IDS_QLP_EXPRESSION_TOO_DEEP, u"Ausdruck ist zu tief verschachtelt (mehr als %d Ebenen)",
     u"Expression is nested too deeply (more than %d levels)"},
    {IDS_INDEX_FILE_CORRUPTED,
     u"Die Indexdatei %s konnte nicht gelesen werden - der Index ist m\u00F6glicherweise besch\u00E4digt. "
     u"Bitte bauen Sie die Indexdatei neu auf.",
     u"Could not read index file %s - possibly index is corrupted. Please rebuild the index file."},
    {IDS_INDEX_FILES_DISAGREE,
     u"Die Indexdateien %s (%s Elemente) und %s (%s Elemente) stimmen nicht \u00FCberein - der Index ist "
     u"m\u00F6glicherweise besch\u00E4digt. Bitte bauen Sie die Indexdatei neu auf.",
     u"Index files %s (%s elements) and %s (%s elements) disagree - possibly index is corrupted. Please "
     u"rebuild the index file."},
    {IDS_INDEX_HELD_DOC_POINTERS_LOST,
     u"Die offene Transaktion hat Dokumentzeiger verloren, die f\u00FCr sie gehalten wurden, als ihr "
     u"Termspeicher nach einem Fehler ging (%s). Sie kann nicht abgeschlossen werden: bitte setzen Sie sie "
     u"zur\u00FCck.",
     u"The open transaction lost doc pointers held for it when its term storage went after a failure (%s). "
     u"It cannot commit: please roll it back."},
};
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

} // namespace

Textura::StringT<char16_t> LoadStringW(unsigned id, const char* idText)
{
    return Textura::_DbgLoadResStrFromModuleW(PLATFORM_THIS_MODULE(), id, idText, "source\\kelmaridxstream",
                                              0);
}

} // namespace Private
} // namespace KelmarIdxStream
