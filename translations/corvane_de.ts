<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>AlertsAndPanels</name>
    <message>
        <source>Property Lists (*.plist)</source>
        <translation>Property-Listen (*.plist)</translation>
    </message>
    <message>
        <source>XML Property Lists (*.plist *.xml)</source>
        <translation>XML-Property-Listen (*.plist *.xml)</translation>
    </message>
    <message>
        <source>Binary Property Lists (*.plist)</source>
        <translation>Binäre Property-Listen (*.plist)</translation>
    </message>
    <message>
        <source>XML Files (*.xml)</source>
        <translation>XML-Dateien (*.xml)</translation>
    </message>
    <message>
        <source>JSON Files (*.json)</source>
        <translation>JSON-Dateien (*.json)</translation>
    </message>
    <message>
        <source>Folders (*)</source>
        <translation>Ordner (*)</translation>
    </message>
</context>
<context>
    <name>BinaryPropertyListText</name>
    <message>
        <source>The binary property list “%1” is too large to show as XML.</source>
        <translation>Die binäre Property-Liste „%1“ ist zu groß, um sie als XML anzuzeigen.</translation>
    </message>
    <message>
        <source>The binary property list “%1” can’t be shown because it is damaged.</source>
        <translation>Die binäre Property-Liste „%1“ kann nicht angezeigt werden, weil sie beschädigt ist.</translation>
    </message>
    <message>
        <source>Its XML text would need more than the %1 MB of memory available.</source>
        <translation>Der XML-Text bräuchte mehr als die verfügbaren %1 MB Arbeitsspeicher.</translation>
    </message>
    <message>
        <source>This file is too large to show when expanded.</source>
        <translation>Diese Datei ist ausgeschrieben zu groß, um sie anzuzeigen.</translation>
    </message>
    <message>
        <source>“%1” uses the same objects in so many places that its text would be far too long: %2</source>
        <translation>„%1“ verwendet dieselben Objekte an so vielen Stellen, dass der Text viel zu lang würde: %2</translation>
    </message>
</context>
<context>
    <name>CSVConversion</name>
    <message>
        <source>The CSV file “%1” could not be opened: %2.</source>
        <translation>Die CSV-Datei „%1“ konnte nicht geöffnet werden: %2.</translation>
    </message>
    <message>
        <source>The CSV file “%1” could not be converted: %2</source>
        <translation>Die CSV-Datei „%1“ konnte nicht konvertiert werden: %2</translation>
    </message>
    <message>
        <source>the export format is not one of XML, binary or JSON.</source>
        <translation>Das Exportformat ist weder XML noch binär noch JSON.</translation>
    </message>
    <message>
        <source>The conversion was stopped.</source>
        <translation>Die Konvertierung wurde abgebrochen.</translation>
    </message>
</context>
<context>
    <name>CorvaneExportAsTableCellView</name>
    <message>
        <source>Export format</source>
        <translation>Exportformat</translation>
    </message>
    <message>
        <source>Export name</source>
        <translation>Exportname</translation>
    </message>
</context>
<context>
    <name>Error</name>
    <message>
        <source>The operation couldn’t be completed. (%1 error %2.)</source>
        <translation>Der Vorgang konnte nicht abgeschlossen werden. (%1, Fehler %2.)</translation>
    </message>
</context>
<context>
    <name>ExportNames</name>
    <message>
        <source>An export name cannot contain “/”.</source>
        <translation>Ein Exportname darf kein „/“ enthalten.</translation>
    </message>
    <message>
        <source>An export name cannot contain a NUL character.</source>
        <translation>Ein Exportname darf kein NUL-Zeichen enthalten.</translation>
    </message>
    <message>
        <source>An export name cannot be “.” or “..”.</source>
        <translation>Ein Exportname darf nicht „.“ oder „..“ lauten.</translation>
    </message>
</context>
<context>
    <name>FileManagerCorvaneExtension</name>
    <message>
        <source>Could not create the folder “%1”: %2.</source>
        <translation>Der Ordner „%1“ konnte nicht angelegt werden: %2.</translation>
    </message>
</context>
<context>
    <name>FileTransfers</name>
    <message>
        <source>Could not copy “%1”: it is not a regular file.</source>
        <translation>„%1“ konnte nicht kopiert werden: Es ist keine reguläre Datei.</translation>
    </message>
    <message>
        <source>Could not copy “%1”: %2.</source>
        <translation>„%1“ konnte nicht kopiert werden: %2.</translation>
    </message>
    <message>
        <source>Could not copy “%1” to “%2”: an item with that name already exists.</source>
        <translation>„%1“ konnte nicht nach „%2“ kopiert werden: Ein Objekt mit diesem Namen ist bereits vorhanden.</translation>
    </message>
    <message>
        <source>Could not copy “%1” to “%2”: %3.</source>
        <translation>„%1“ konnte nicht nach „%2“ kopiert werden: %3.</translation>
    </message>
    <message>
        <source>Could not move “%1” to “%2”: an item with that name already exists.</source>
        <translation>„%1“ konnte nicht nach „%2“ verschoben werden: Ein Objekt mit diesem Namen ist bereits vorhanden.</translation>
    </message>
    <message>
        <source>Could not move “%1” to “%2”: %3.</source>
        <translation>„%1“ konnte nicht nach „%2“ verschoben werden: %3.</translation>
    </message>
</context>
<context>
    <name>NewDirectory</name>
    <message>
        <source>an item with that name already exists there.</source>
        <translation>Dort ist bereits ein Objekt mit diesem Namen vorhanden.</translation>
    </message>
    <message>
        <source>Could not create the folder “%1” in “%2”: %3</source>
        <translation>Der Ordner „%1“ konnte nicht in „%2“ angelegt werden: %3</translation>
    </message>
</context>
<context>
    <name>PlainTextDocumentReader</name>
    <message>
        <source>The file “%1” can’t be shown because it isn’t a text file.</source>
        <translation>Die Datei „%1“ kann nicht angezeigt werden, weil sie keine Textdatei ist.</translation>
    </message>
    <message>
        <source>It contains NUL characters.</source>
        <translation>Die Datei enthält NUL-Zeichen.</translation>
    </message>
    <message>
        <source>“%1” couldn’t be opened because it isn’t a regular file.</source>
        <translation>„%1“ konnte nicht geöffnet werden, weil es keine reguläre Datei ist.</translation>
    </message>
    <message>
        <source>Only files can be shown, not folders or devices.</source>
        <translation>Nur Dateien können angezeigt werden, keine Ordner oder Geräte.</translation>
    </message>
    <message>
        <source>The file “%1” couldn’t be opened because there is no such file.</source>
        <translation>Die Datei „%1“ konnte nicht geöffnet werden, weil sie nicht existiert.</translation>
    </message>
    <message>
        <source>It may have been moved, renamed or deleted.</source>
        <translation>Die Datei wurde möglicherweise verschoben, umbenannt oder gelöscht.</translation>
    </message>
    <message>
        <source>The file “%1” couldn’t be opened.</source>
        <translation>Die Datei „%1“ konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>The file “%1” is too large to show.</source>
        <translation>Die Datei „%1“ ist zu groß, um sie anzuzeigen.</translation>
    </message>
    <message>
        <source>The file “%1” couldn’t be read.</source>
        <translation>Die Datei „%1“ konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>There is not enough memory to read “%1”.</source>
        <translation>Es ist nicht genügend Arbeitsspeicher frei, um „%1“ zu lesen.</translation>
    </message>
    <message>
        <source>Close other windows or programs and try again.</source>
        <translation>Schließen Sie andere Fenster oder Programme und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Showing it needs about %1 MB of memory, but only %2 MB are available.</source>
        <translation>Zum Anzeigen werden etwa %1 MB Arbeitsspeicher benötigt, aber nur %2 MB sind verfügbar.</translation>
    </message>
</context>
<context>
    <name>PlistFileConverter</name>
    <message>
        <source>“%1” cannot be exported as “%2”: %3</source>
        <translation>„%1“ kann nicht als „%2“ exportiert werden: %3</translation>
    </message>
    <message>
        <source>Copying Source Plist Files...</source>
        <translation>Quelldateien werden kopiert …</translation>
    </message>
    <message>
        <source>Converting Plist Files...</source>
        <translation>Dateien werden konvertiert …</translation>
    </message>
    <message>
        <source>There is not enough memory to read “%1”.</source>
        <translation>Es ist nicht genügend Arbeitsspeicher frei, um „%1“ zu lesen.</translation>
    </message>
    <message>
        <source>The conversion was stopped.</source>
        <translation>Die Konvertierung wurde abgebrochen.</translation>
    </message>
    <message>
        <source>Could not set the permissions of “%1”: %2.</source>
        <translation>Die Zugriffsrechte von „%1“ konnten nicht gesetzt werden: %2.</translation>
    </message>
</context>
<context>
    <name>PlistFormatType</name>
    <message>
        <source>XML</source>
        <translation>XML</translation>
    </message>
    <message>
        <source>Binary</source>
        <translation>Binär</translation>
    </message>
    <message>
        <source>JSON</source>
        <translation>JSON</translation>
    </message>
    <message>
        <source>CSV</source>
        <translation>CSV</translation>
    </message>
    <message>
        <source>N/A</source>
        <translation>k. A.</translation>
    </message>
</context>
<context>
    <name>PlistOutlineReader</name>
    <message>
        <source>“%1” couldn’t be opened because it isn’t a regular file.</source>
        <translation>„%1“ konnte nicht geöffnet werden, weil es keine reguläre Datei ist.</translation>
    </message>
    <message>
        <source>Only files can be shown, not folders or devices.</source>
        <translation>Nur Dateien können angezeigt werden, keine Ordner oder Geräte.</translation>
    </message>
    <message>
        <source>The file “%1” couldn’t be opened.</source>
        <translation>Die Datei „%1“ konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>The file “%1” is too large to show as an outline.</source>
        <translation>Die Datei „%1“ ist zu groß, um als Gliederung angezeigt zu werden.</translation>
    </message>
    <message>
        <source>The file “%1” couldn’t be read.</source>
        <translation>Die Datei „%1“ konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>The file “%1” is too large to show as an outline when expanded.</source>
        <translation>Die Datei „%1“ ist ausgeschrieben zu groß, um als Gliederung angezeigt zu werden.</translation>
    </message>
    <message>
        <source>“%1” can’t be shown as an outline because it isn’t a valid property list.</source>
        <translation>„%1“ kann nicht als Gliederung angezeigt werden, weil es keine gültige Property-Liste ist.</translation>
    </message>
    <message>
        <source>There is not enough memory to show “%1” as an outline.</source>
        <translation>Es ist nicht genug Arbeitsspeicher frei, um „%1“ als Gliederung anzuzeigen.</translation>
    </message>
    <message>
        <source>Close other windows or programs and try again.</source>
        <translation>Schließen Sie andere Fenster oder Programme und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Its outline needs about %1 MB of memory, but only %2 MB are available.</source>
        <translation>Die Gliederung braucht etwa %1 MB Arbeitsspeicher, aber nur %2 MB sind verfügbar.</translation>
    </message>
</context>
<context>
    <name>PlistPanel</name>
    <message>
        <source>Add Files</source>
        <translation>Dateien hinzufügen</translation>
    </message>
    <message>
        <source>Property Lists and CSV Files (*.plist *.csv *.tsv *.tab)</source>
        <translation>Property-Listen und CSV-Dateien (*.plist *.csv *.tsv *.tab)</translation>
    </message>
    <message>
        <source>Property Lists (*.plist)</source>
        <translation>Property-Listen (*.plist)</translation>
    </message>
    <message>
        <source>CSV and TSV Files (*.csv *.tsv *.tab)</source>
        <translation>CSV- und TSV-Dateien (*.csv *.tsv *.tab)</translation>
    </message>
</context>
<context>
    <name>PropertyListTool</name>
    <message>
        <source>“%1” cannot be exported in format %2.</source>
        <translation>„%1“ kann nicht im Format %2 exportiert werden.</translation>
    </message>
    <message>
        <source>The property-list tool “%1” could not be started: %2</source>
        <translation>Das Property-Listen-Werkzeug „%1“ konnte nicht gestartet werden: %2</translation>
    </message>
    <message>
        <source>The property-list tool “%1” crashed while converting “%2”.</source>
        <translation>Das Property-Listen-Werkzeug „%1“ ist beim Konvertieren von „%2“ abgestürzt.</translation>
    </message>
    <message>
        <source>the conversion was stopped</source>
        <translation>die Konvertierung wurde abgebrochen</translation>
    </message>
</context>
<context>
    <name>ValueComparison</name>
    <message>
        <source>“%1” couldn’t be opened.</source>
        <translation>„%1“ konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>Only local files can be compared.</source>
        <translation>Nur lokale Dateien können verglichen werden.</translation>
    </message>
</context>
<context>
    <name>ViewerOpenPanel</name>
    <message>
        <source>Open in Viewer</source>
        <translation>Im Betrachter öffnen</translation>
    </message>
    <message>
        <source>Property Lists (*.plist)</source>
        <translation>Property-Listen (*.plist)</translation>
    </message>
    <message>
        <source>Compare With</source>
        <translation>Vergleichen mit</translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
</context>
<context>
    <name>corvane::AppDelegate</name>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Window</source>
        <translation>&amp;Fenster</translation>
    </message>
    <message>
        <source>&amp;Close Window</source>
        <translation>Fenster &amp;schließen</translation>
    </message>
    <message>
        <source>A conversion is running. Stop it and quit?</source>
        <translation>Eine Konvertierung läuft. Soll sie abgebrochen und Corvane beendet werden?</translation>
    </message>
    <message>
        <source>Stop and Quit</source>
        <translation>Konvertierung abbrechen und beenden</translation>
    </message>
    <message>
        <source>Open in &amp;Viewer…</source>
        <translation>&amp;Im Betrachter öffnen …</translation>
    </message>
    <message>
        <source>&amp;Preferences…</source>
        <translation>&amp;Einstellungen …</translation>
    </message>
    <message>
        <source>&amp;Quit Corvane</source>
        <translation>Corvane &amp;beenden</translation>
    </message>
    <message>
        <source>&amp;Corvane</source>
        <translation>&amp;Corvane</translation>
    </message>
    <message>
        <source>&amp;Add Files…</source>
        <translation>Dateien &amp;hinzufügen …</translation>
    </message>
    <message>
        <source>&amp;Minimize</source>
        <translation>&amp;Minimieren</translation>
    </message>
    <message numerus="yes">
        <source>Open %n viewer windows?</source>
        <translation>
            <numerusform>%n Anzeigefenster öffnen?</numerusform>
            <numerusform>%n Anzeigefenster öffnen?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Another program asked to show %n files, each in a window of its own.</source>
        <translation>
            <numerusform>Ein anderes Programm möchte %n Datei in einem eigenen Fenster anzeigen.</numerusform>
            <numerusform>Ein anderes Programm möchte %n Dateien anzeigen, jede in einem eigenen Fenster.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Open %n Windows</source>
        <translation>
            <numerusform>%n Fenster öffnen</numerusform>
            <numerusform>%n Fenster öffnen</numerusform>
        </translation>
    </message>
    <message>
        <source>Two files are needed to compare.</source>
        <translation>Zum Vergleichen werden zwei Dateien benötigt.</translation>
    </message>
</context>
<context>
    <name>corvane::CompareWindow</name>
    <message>
        <source>%1 ↔ %2</source>
        <extracomment>The compare window&apos;s title: the two files&apos; names.</extracomment>
        <translation>%1 ↔ %2</translation>
    </message>
    <message>
        <source>A: %1</source>
        <translation>A: %1</translation>
    </message>
    <message>
        <source>B: %1</source>
        <translation>B: %1</translation>
    </message>
    <message>
        <source>Find in differences</source>
        <translation>In Unterschieden suchen</translation>
    </message>
    <message>
        <source>&amp;Find:</source>
        <translation>&amp;Suchen:</translation>
    </message>
    <message>
        <source>Differences</source>
        <translation>Unterschiede</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>Comparing</source>
        <translation>Vergleich läuft</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Cancel the comparison</source>
        <translation>Vergleich abbrechen</translation>
    </message>
    <message>
        <source>Comparing…</source>
        <translation>Wird verglichen …</translation>
    </message>
    <message>
        <source>The comparison was cancelled.</source>
        <translation>Der Vergleich wurde abgebrochen.</translation>
    </message>
    <message>
        <source>Reading A…</source>
        <translation>A wird gelesen …</translation>
    </message>
    <message>
        <source>Reading B…</source>
        <translation>B wird gelesen …</translation>
    </message>
    <message>
        <source>The files couldn’t be compared.</source>
        <translation>Die Dateien konnten nicht verglichen werden.</translation>
    </message>
</context>
<context>
    <name>corvane::CorvaneApplicationService</name>
    <message>
        <source>Corvane has no action “%1”.</source>
        <translation>Corvane hat keine Aktion „%1“.</translation>
    </message>
</context>
<context>
    <name>corvane::CorvaneMainViewController</name>
    <message>
        <source>Add property lists or CSV files to the list (%1)</source>
        <translation>Property-Listen oder CSV-Dateien zur Liste hinzufügen (%1)</translation>
    </message>
    <message>
        <source>Convert every file in the list (%1)</source>
        <translation>Alle Dateien der Liste konvertieren (%1)</translation>
    </message>
    <message>
        <source>Remove every file from the list</source>
        <translation>Alle Dateien aus der Liste entfernen</translation>
    </message>
    <message>
        <source>Export format for all files</source>
        <translation>Exportformat für alle Dateien</translation>
    </message>
    <message>
        <source>Export Name Not Allowed</source>
        <translation>Exportname nicht zulässig</translation>
    </message>
    <message>
        <source>“%1” cannot be used as an export name. %2
Please choose a different name.</source>
        <translation>„%1“ kann nicht als Exportname verwendet werden. %2
Bitte wählen Sie einen anderen Namen.</translation>
    </message>
    <message>
        <source>Export Name Must Be Unique</source>
        <translation>Exportname muss eindeutig sein</translation>
    </message>
    <message>
        <source>You already have a file in the group set to export a file named: %1.
Each filename to export must be unique. Please choose a different name.</source>
        <translation>Eine andere Datei der Liste soll bereits unter diesem Namen exportiert werden: %1.
Jeder Exportname muss eindeutig sein. Bitte wählen Sie einen anderen Namen.</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message numerus="yes">
        <source>Remove %n Files</source>
        <translation>
            <numerusform>%n Datei entfernen</numerusform>
            <numerusform>%n Dateien entfernen</numerusform>
        </translation>
    </message>
    <message>
        <source>Unexpected error</source>
        <translation>Unerwarteter Fehler</translation>
    </message>
    <message>
        <source>
Reason: %1</source>
        <translation>
Grund: %1</translation>
    </message>
    <message>
        <source>Copying Source Plist Files...</source>
        <translation>Quelldateien werden kopiert …</translation>
    </message>
    <message>
        <source>Encountered errors when attempting to convert the following files:</source>
        <translation>Beim Konvertieren der folgenden Dateien sind Fehler aufgetreten:</translation>
    </message>
    <message>
        <source>Encountered error when attempting to convert the file:</source>
        <translation>Beim Konvertieren der Datei ist ein Fehler aufgetreten:</translation>
    </message>
    <message>
        <source>Name the directory to save the converted plist files in.</source>
        <translation>Ordner für die konvertierten Dateien benennen</translation>
    </message>
    <message>
        <source>Save the converted plist file.</source>
        <translation>Konvertierte Datei speichern</translation>
    </message>
    <message>
        <source>Lossy conversion was used when converting %1. Please review the contents of the converted file.</source>
        <translation>Beim Konvertieren von %1 wurde eine verlustbehaftete Textumwandlung verwendet. Bitte überprüfen Sie den Inhalt der konvertierten Datei.</translation>
    </message>
    <message>
        <source>Lossy conversion was used when converting %1. Please review the contents of the converted file named %2.</source>
        <translation>Beim Konvertieren von %1 wurde eine verlustbehaftete Textumwandlung verwendet. Bitte überprüfen Sie den Inhalt der konvertierten Datei %2.</translation>
    </message>
    <message>
        <source>Lossy Text Conversion Used</source>
        <translation>Verlustbehaftete Textumwandlung verwendet</translation>
    </message>
    <message>
        <source>&amp;Add Files…</source>
        <translation>Dateien &amp;hinzufügen …</translation>
    </message>
    <message>
        <source>&amp;Convert</source>
        <translation>&amp;Konvertieren</translation>
    </message>
    <message>
        <source>C&amp;lear</source>
        <translation>&amp;Leeren</translation>
    </message>
    <message>
        <source>&amp;Use one format for all files:</source>
        <translation>Ein Format für &amp;alle Dateien:</translation>
    </message>
    <message>
        <source>The format every file in the list is converted to, while the check box is on</source>
        <translation>Das Format, in das jede Datei der Liste konvertiert wird, solange das Kästchen angekreuzt ist</translation>
    </message>
    <message>
        <source> (exported as “%1”)</source>
        <translation> (exportiert als „%1“)</translation>
    </message>
    <message>
        <source>Checking File Formats...</source>
        <translation>Dateiformate werden geprüft …</translation>
    </message>
    <message>
        <source>“%1”</source>
        <translation>„%1“</translation>
    </message>
    <message>
        <source>The first row of %1 repeats the column name %2. Each record holds only the value of the last column with that name. Please review the contents of the converted file named %3.</source>
        <translation>Die erste Zeile von %1 wiederholt den Spaltennamen %2. Jeder Datensatz enthält nur den Wert der letzten Spalte mit diesem Namen. Bitte überprüfen Sie den Inhalt der konvertierten Datei %3.</translation>
    </message>
    <message>
        <source>Repeated Column Names</source>
        <translation>Wiederholte Spaltennamen</translation>
    </message>
    <message>
        <source>The first row of %1 repeats the column names %2. Each record holds only the value of the last column with each name. Please review the contents of the converted file named %3.</source>
        <translation>Die erste Zeile von %1 wiederholt die Spaltennamen %2. Jeder Datensatz enthält nur den Wert der letzten Spalte mit dem jeweiligen Namen. Bitte überprüfen Sie den Inhalt der konvertierten Datei %3.</translation>
    </message>
</context>
<context>
    <name>corvane::DifferencesModel</name>
    <message>
        <source>Changed</source>
        <translation>Geändert</translation>
    </message>
    <message>
        <source>Added</source>
        <translation>Hinzugefügt</translation>
    </message>
    <message>
        <source>Removed</source>
        <translation>Entfernt</translation>
    </message>
    <message>
        <source>(top level)</source>
        <translation>(oberste Ebene)</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>Änderung</translation>
    </message>
    <message>
        <source>Key Path</source>
        <translation>Schlüsselpfad</translation>
    </message>
    <message>
        <source>A’s Value</source>
        <translation>Wert in A</translation>
    </message>
    <message>
        <source>B’s Value</source>
        <translation>Wert in B</translation>
    </message>
    <message>
        <source>The files are the same.</source>
        <translation>Die Dateien sind gleich.</translation>
    </message>
    <message>
        <source>%1, %2, %3</source>
        <extracomment>The three counts of the compare window&apos;s summary: changed, added, removed.</extracomment>
        <translation>%1, %2, %3</translation>
    </message>
    <message numerus="yes">
        <source>%n changed</source>
        <translation>
            <numerusform>%n geändert</numerusform>
            <numerusform>%n geändert</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n added</source>
        <translation>
            <numerusform>%n hinzugefügt</numerusform>
            <numerusform>%n hinzugefügt</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n removed</source>
        <translation>
            <numerusform>%n entfernt</numerusform>
            <numerusform>%n entfernt</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>(%n array(s) compared position by position: too different to align.)</source>
        <translation>
            <numerusform>(%n Array Position für Position verglichen: zu verschieden zum Ausrichten.)</numerusform>
            <numerusform>(%n Arrays Position für Position verglichen: zu verschieden zum Ausrichten.)</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>corvane::DropCountBadge</name>
    <message>
        <source>Only property lists and CSV files can be added</source>
        <translation>Nur Property-Listen und CSV-Dateien können hinzugefügt werden</translation>
    </message>
    <message numerus="yes">
        <source>Add %n file(s)</source>
        <translation>
            <numerusform>%n Datei hinzufügen</numerusform>
            <numerusform>%n Dateien hinzufügen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n not a property list or CSV file</source>
        <translation>
            <numerusform>%n ist keine Property-Liste oder CSV-Datei</numerusform>
            <numerusform>%n sind keine Property-Listen oder CSV-Dateien</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>corvane::FindBar</name>
    <message>
        <source>Match case</source>
        <translation>Groß-/Kleinschreibung beachten</translation>
    </message>
    <message>
        <source>Find</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Matches</source>
        <translation>Treffer</translation>
    </message>
    <message>
        <source>Search note</source>
        <translation>Hinweis zur Suche</translation>
    </message>
    <message>
        <source>Previous match (Shift+F3)</source>
        <translation>Vorheriger Treffer (Umschalt+F3)</translation>
    </message>
    <message>
        <source>Next match (F3)</source>
        <translation>Nächster Treffer (F3)</translation>
    </message>
    <message>
        <source>Close the find bar (Esc)</source>
        <translation>Suchleiste schließen (Esc)</translation>
    </message>
    <message>
        <source>Close the find bar</source>
        <translation>Suchleiste schließen</translation>
    </message>
    <message>
        <source>Searching…</source>
        <translation>Suche läuft …</translation>
    </message>
    <message>
        <source>Wrapped around to the start</source>
        <translation>Suche am Anfang fortgesetzt</translation>
    </message>
    <message>
        <source>Wrapped around to the end</source>
        <translation>Suche am Ende fortgesetzt</translation>
    </message>
    <message>
        <source>No matches</source>
        <translation>Keine Treffer</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 von %2</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
</context>
<context>
    <name>corvane::LargeTextView</name>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Alles auswählen</translation>
    </message>
</context>
<context>
    <name>corvane::LineNumberGutter</name>
    <message>
        <source>Line numbers</source>
        <translation>Zeilennummern</translation>
    </message>
</context>
<context>
    <name>corvane::OutlineFindBar</name>
    <message>
        <source>Match case</source>
        <translation>Groß-/Kleinschreibung beachten</translation>
    </message>
    <message>
        <source>Find keys and values</source>
        <translation>Schlüssel und Werte suchen</translation>
    </message>
    <message>
        <source>Matches</source>
        <translation>Treffer</translation>
    </message>
    <message>
        <source>Search note</source>
        <translation>Hinweis zur Suche</translation>
    </message>
    <message>
        <source>Previous match (Shift+F3)</source>
        <translation>Vorheriger Treffer (Umschalt+F3)</translation>
    </message>
    <message>
        <source>Next match (F3)</source>
        <translation>Nächster Treffer (F3)</translation>
    </message>
    <message>
        <source>Close the find bar (Esc)</source>
        <translation>Suchleiste schließen (Esc)</translation>
    </message>
    <message>
        <source>Close the find bar</source>
        <translation>Suchleiste schließen</translation>
    </message>
    <message>
        <source>Searching…</source>
        <translation>Suche läuft …</translation>
    </message>
    <message>
        <source>Wrapped around to the start</source>
        <translation>Suche am Anfang fortgesetzt</translation>
    </message>
    <message>
        <source>Wrapped around to the end</source>
        <translation>Suche am Ende fortgesetzt</translation>
    </message>
    <message>
        <source>No matches</source>
        <translation>Keine Treffer</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 von %2</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
</context>
<context>
    <name>corvane::PlistConversionTableModel</name>
    <message>
        <source>Current Format: %1</source>
        <translation>Aktuelles Format: %1</translation>
    </message>
    <message>
        <source>Exported as “%1” (%2)</source>
        <translation>Wird als „%1“ exportiert (%2)</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>Export as %1, named %2</source>
        <translation>Export als %1 mit dem Namen %2</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Export As</source>
        <translation>Exportieren als</translation>
    </message>
    <message>
        <source>Current Format: Checking…</source>
        <translation>Aktuelles Format: wird geprüft …</translation>
    </message>
</context>
<context>
    <name>corvane::PlistConversionTableView</name>
    <message>
        <source>Drop property lists or CSV files here, or use Add Files…</source>
        <translation>Property-Listen oder CSV-Dateien hierher ziehen oder „Dateien hinzufügen …“ verwenden</translation>
    </message>
    <message>
        <source>Files to convert</source>
        <translation>Zu konvertierende Dateien</translation>
    </message>
    <message>
        <source>Each row names a file, its current format, and the format and name it is exported as. F2 renames, Space chooses the format, Delete removes.</source>
        <translation>Jede Zeile nennt eine Datei, ihr aktuelles Format sowie Format und Namen, unter denen sie exportiert wird. F2 benennt um, die Leertaste wählt das Format, Entf entfernt.</translation>
    </message>
</context>
<context>
    <name>corvane::PlistOutlineModel</name>
    <message>
        <source>Key</source>
        <translation>Schlüssel</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Typ</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Wert</translation>
    </message>
    <message>
        <source>Root</source>
        <translation>Wurzel</translation>
    </message>
    <message>
        <source>String</source>
        <translation>Zeichenkette</translation>
    </message>
    <message>
        <source>Integer</source>
        <translation>Ganzzahl</translation>
    </message>
    <message>
        <source>Real</source>
        <translation>Gleitkommazahl</translation>
    </message>
    <message>
        <source>Boolean</source>
        <translation>Wahrheitswert</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>Data</source>
        <translation>Daten</translation>
    </message>
    <message>
        <source>Array</source>
        <translation>Array</translation>
    </message>
    <message>
        <source>Dictionary</source>
        <translation>Dictionary</translation>
    </message>
    <message>
        <source>UID</source>
        <translation>UID</translation>
    </message>
    <message>
        <source>true</source>
        <translation>wahr</translation>
    </message>
    <message>
        <source>false</source>
        <translation>falsch</translation>
    </message>
    <message numerus="yes">
        <source>%1 (%Ln byte(s))</source>
        <translation>
            <numerusform>%1 (%Ln Byte)</numerusform>
            <numerusform>%1 (%Ln Bytes)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln item(s)</source>
        <translation>
            <numerusform>%Ln Eintrag</numerusform>
            <numerusform>%Ln Einträge</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>corvane::PlistOutlineView</name>
    <message>
        <source>Copy Key Path</source>
        <translation>Schlüsselpfad kopieren</translation>
    </message>
    <message>
        <source>Property list outline</source>
        <translation>Gliederung der Property-Liste</translation>
    </message>
    <message>
        <source>Reading the property list…</source>
        <translation>Die Property-Liste wird gelesen …</translation>
    </message>
</context>
<context>
    <name>corvane::PlistPlainTextViewerWindow</name>
    <message>
        <source>Font size</source>
        <translation>Schriftgröße</translation>
    </message>
    <message>
        <source>This file is a binary property list, shown here as XML.</source>
        <translation>Diese Datei ist eine binäre Property-Liste und wird hier als XML angezeigt.</translation>
    </message>
    <message>
        <source>File contents</source>
        <translation>Dateiinhalt</translation>
    </message>
    <message>
        <source>Go to Line</source>
        <translation>Gehe zu Zeile</translation>
    </message>
    <message>
        <source>Line (1 to %1):</source>
        <translation>Zeile (1 bis %1):</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Ansicht</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>The file’s text (Ctrl+1)</source>
        <translation>Der Text der Datei (Strg+1)</translation>
    </message>
    <message>
        <source>Outline</source>
        <translation>Gliederung</translation>
    </message>
    <message>
        <source>The property list’s keys, types and values (Ctrl+2)</source>
        <translation>Schlüssel, Typen und Werte der Property-Liste (Strg+2)</translation>
    </message>
    <message>
        <source>Wrap long lines</source>
        <translation>Lange Zeilen umbrechen</translation>
    </message>
    <message>
        <source>Co&amp;mpare With…</source>
        <translation>&amp;Vergleichen mit …</translation>
    </message>
</context>
<context>
    <name>corvane::PlistPlainTextViewerWindowController</name>
    <message>
        <source>Failed to Load</source>
        <translation>Laden fehlgeschlagen</translation>
    </message>
    <message>
        <source>Failed to load document.</source>
        <translation>Das Dokument konnte nicht geladen werden.</translation>
    </message>
    <message>
        <source>The outline couldn’t be shown.</source>
        <translation>Die Gliederung konnte nicht angezeigt werden.</translation>
    </message>
</context>
<context>
    <name>corvane::PreferencesContentViewController</name>
    <message>
        <source>Remove converted files from the list after saving them</source>
        <translation>Konvertierte Dateien nach dem Speichern aus der Liste entfernen</translation>
    </message>
    <message>
        <source>When converting CSV files, use the first row as dictionary keys if possible</source>
        <translation>Beim Konvertieren von CSV-Dateien die erste Zeile nach Möglichkeit als Dictionary-Schlüssel verwenden</translation>
    </message>
    <message>
        <source>File extension for XML property lists:</source>
        <translation>Dateiendung für XML-Property-Listen:</translation>
    </message>
</context>
<context>
    <name>corvane::PreferencesWindow</name>
    <message>
        <source>Corvane Preferences</source>
        <translation>Corvane-Einstellungen</translation>
    </message>
</context>
<context>
    <name>corvane::ProgressViewController</name>
    <message>
        <source>Converting</source>
        <translation>Konvertierung</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Stop the conversion; nothing is saved (Esc)</source>
        <translation>Die Konvertierung abbrechen; nichts wird gespeichert (Esc)</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Converts property lists between XML, binary and JSON, and CSV/TSV files into property lists or JSON.
With files, adds them to the list of the running Corvane (or of a new one).</source>
        <translation>Konvertiert Property-Listen zwischen XML, Binärformat und JSON sowie CSV-/TSV-Dateien in Property-Listen oder JSON.
Angegebene Dateien kommen in die Liste des laufenden Corvane (oder eines neuen).</translation>
    </message>
    <message>
        <source>Open the files read-only in viewer windows.</source>
        <translation>Die Dateien schreibgeschützt in Betrachterfenstern öffnen.</translation>
    </message>
    <message>
        <source>Files or file URIs.</source>
        <translation>Dateien oder Datei-URIs.</translation>
    </message>
    <message>
        <source>no D-Bus session bus (%1); other programs cannot reach Corvane.</source>
        <translation>kein D-Bus-Sitzungsbus (%1); andere Programme können Corvane nicht erreichen.</translation>
    </message>
    <message>
        <source>Compare two property lists in a window; return once it has closed.</source>
        <translation>Zwei Property-Listen in einem Fenster vergleichen; erst zurückkehren, wenn es geschlossen ist.</translation>
    </message>
    <message>
        <source>--compare takes two files, and no other option.</source>
        <translation>--compare erwartet zwei Dateien und keine weitere Option.</translation>
    </message>
</context>
</TS>
