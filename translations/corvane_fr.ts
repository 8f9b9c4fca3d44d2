<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr" sourcelanguage="en">
<context>
    <name>AlertsAndPanels</name>
    <message>
        <source>Property Lists (*.plist)</source>
        <translation>Listes de propriétés (*.plist)</translation>
    </message>
    <message>
        <source>XML Property Lists (*.plist *.xml)</source>
        <translation>Listes de propriétés XML (*.plist *.xml)</translation>
    </message>
    <message>
        <source>Binary Property Lists (*.plist)</source>
        <translation>Listes de propriétés binaires (*.plist)</translation>
    </message>
    <message>
        <source>XML Files (*.xml)</source>
        <translation>Fichiers XML (*.xml)</translation>
    </message>
    <message>
        <source>JSON Files (*.json)</source>
        <translation>Fichiers JSON (*.json)</translation>
    </message>
    <message>
        <source>Folders (*)</source>
        <translation>Dossiers (*)</translation>
    </message>
</context>
<context>
    <name>BinaryPropertyListText</name>
    <message>
        <source>The binary property list “%1” is too large to show as XML.</source>
        <translation>La liste de propriétés binaire «&#xa0;%1&#xa0;» est trop volumineuse pour être affichée en XML.</translation>
    </message>
    <message>
        <source>The binary property list “%1” can’t be shown because it is damaged.</source>
        <translation>La liste de propriétés binaire «&#xa0;%1&#xa0;» ne peut pas être affichée, car elle est endommagée.</translation>
    </message>
    <message>
        <source>Its XML text would need more than the %1 MB of memory available.</source>
        <translation>Son texte XML demanderait plus que les %1&#xa0;Mo de mémoire disponibles.</translation>
    </message>
    <message>
        <source>This file is too large to show when expanded.</source>
        <translation>Ce fichier est trop volumineux pour être affiché une fois développé.</translation>
    </message>
    <message>
        <source>“%1” uses the same objects in so many places that its text would be far too long: %2</source>
        <translation>«&#xa0;%1&#xa0;» utilise les mêmes objets à tant d’endroits que son texte serait beaucoup trop long&#xa0;: %2</translation>
    </message>
</context>
<context>
    <name>CSVConversion</name>
    <message>
        <source>The CSV file “%1” could not be opened: %2.</source>
        <translation>Le fichier CSV «&#xa0;%1&#xa0;» n’a pas pu être ouvert&#xa0;: %2.</translation>
    </message>
    <message>
        <source>The CSV file “%1” could not be converted: %2</source>
        <translation>Le fichier CSV «&#xa0;%1&#xa0;» n’a pas pu être converti&#xa0;: %2</translation>
    </message>
    <message>
        <source>the export format is not one of XML, binary or JSON.</source>
        <translation>le format d’exportation n’est ni XML, ni binaire, ni JSON.</translation>
    </message>
    <message>
        <source>The conversion was stopped.</source>
        <translation>La conversion a été arrêtée.</translation>
    </message>
</context>
<context>
    <name>CorvaneExportAsTableCellView</name>
    <message>
        <source>Export format</source>
        <translation>Format d’exportation</translation>
    </message>
    <message>
        <source>Export name</source>
        <translation>Nom d’exportation</translation>
    </message>
</context>
<context>
    <name>Error</name>
    <message>
        <source>The operation couldn’t be completed. (%1 error %2.)</source>
        <translation>L’opération n’a pas pu être menée à bien. (%1, erreur %2.)</translation>
    </message>
</context>
<context>
    <name>ExportNames</name>
    <message>
        <source>An export name cannot contain “/”.</source>
        <translation>Un nom d’exportation ne peut pas contenir «&#xa0;/&#xa0;».</translation>
    </message>
    <message>
        <source>An export name cannot contain a NUL character.</source>
        <translation>Un nom d’exportation ne peut pas contenir de caractère NUL.</translation>
    </message>
    <message>
        <source>An export name cannot be “.” or “..”.</source>
        <translation>Un nom d’exportation ne peut pas être «&#xa0;.&#xa0;» ou «&#xa0;..&#xa0;».</translation>
    </message>
</context>
<context>
    <name>FileManagerCorvaneExtension</name>
    <message>
        <source>Could not create the folder “%1”: %2.</source>
        <translation>Impossible de créer le dossier «&#xa0;%1&#xa0;»&#xa0;: %2.</translation>
    </message>
</context>
<context>
    <name>FileTransfers</name>
    <message>
        <source>Could not copy “%1”: it is not a regular file.</source>
        <translation>Impossible de copier «&#xa0;%1&#xa0;»&#xa0;: ce n’est pas un fichier ordinaire.</translation>
    </message>
    <message>
        <source>Could not copy “%1”: %2.</source>
        <translation>Impossible de copier «&#xa0;%1&#xa0;»&#xa0;: %2.</translation>
    </message>
    <message>
        <source>Could not copy “%1” to “%2”: an item with that name already exists.</source>
        <translation>Impossible de copier «&#xa0;%1&#xa0;» vers «&#xa0;%2&#xa0;»&#xa0;: un élément portant ce nom existe déjà.</translation>
    </message>
    <message>
        <source>Could not copy “%1” to “%2”: %3.</source>
        <translation>Impossible de copier «&#xa0;%1&#xa0;» vers «&#xa0;%2&#xa0;»&#xa0;: %3.</translation>
    </message>
    <message>
        <source>Could not move “%1” to “%2”: an item with that name already exists.</source>
        <translation>Impossible de déplacer «&#xa0;%1&#xa0;» vers «&#xa0;%2&#xa0;»&#xa0;: un élément portant ce nom existe déjà.</translation>
    </message>
    <message>
        <source>Could not move “%1” to “%2”: %3.</source>
        <translation>Impossible de déplacer «&#xa0;%1&#xa0;» vers «&#xa0;%2&#xa0;»&#xa0;: %3.</translation>
    </message>
</context>
<context>
    <name>NewDirectory</name>
    <message>
        <source>an item with that name already exists there.</source>
        <translation>un élément portant ce nom s’y trouve déjà.</translation>
    </message>
    <message>
        <source>Could not create the folder “%1” in “%2”: %3</source>
        <translation>Impossible de créer le dossier «&#xa0;%1&#xa0;» dans «&#xa0;%2&#xa0;»&#xa0;: %3</translation>
    </message>
</context>
<context>
    <name>PlainTextDocumentReader</name>
    <message>
        <source>The file “%1” can’t be shown because it isn’t a text file.</source>
        <translation>Le fichier «&#xa0;%1&#xa0;» ne peut pas être affiché, car ce n’est pas un fichier texte.</translation>
    </message>
    <message>
        <source>It contains NUL characters.</source>
        <translation>Il contient des caractères NUL.</translation>
    </message>
    <message>
        <source>“%1” couldn’t be opened because it isn’t a regular file.</source>
        <translation>«&#xa0;%1&#xa0;» n’a pas pu être ouvert, car ce n’est pas un fichier ordinaire.</translation>
    </message>
    <message>
        <source>Only files can be shown, not folders or devices.</source>
        <translation>Seuls les fichiers peuvent être affichés, pas les dossiers ni les périphériques.</translation>
    </message>
    <message>
        <source>The file “%1” couldn’t be opened because there is no such file.</source>
        <translation>Le fichier «&#xa0;%1&#xa0;» n’a pas pu être ouvert, car il n’existe pas.</translation>
    </message>
    <message>
        <source>It may have been moved, renamed or deleted.</source>
        <translation>Il a peut-être été déplacé, renommé ou supprimé.</translation>
    </message>
    <message>
        <source>The file “%1” couldn’t be opened.</source>
        <translation>Le fichier «&#xa0;%1&#xa0;» n’a pas pu être ouvert.</translation>
    </message>
    <message>
        <source>The file “%1” is too large to show.</source>
        <translation>Le fichier «&#xa0;%1&#xa0;» est trop volumineux pour être affiché.</translation>
    </message>
    <message>
        <source>The file “%1” couldn’t be read.</source>
        <translation>Le fichier «&#xa0;%1&#xa0;» n’a pas pu être lu.</translation>
    </message>
    <message>
        <source>There is not enough memory to read “%1”.</source>
        <translation>Il n’y a pas assez de mémoire pour lire «&#xa0;%1&#xa0;».</translation>
    </message>
    <message>
        <source>Close other windows or programs and try again.</source>
        <translation>Fermez d’autres fenêtres ou programmes, puis réessayez.</translation>
    </message>
    <message>
        <source>Showing it needs about %1 MB of memory, but only %2 MB are available.</source>
        <translation>L’afficher demande environ %1&#xa0;Mo de mémoire, mais seuls %2&#xa0;Mo sont disponibles.</translation>
    </message>
</context>
<context>
    <name>PlistFileConverter</name>
    <message>
        <source>“%1” cannot be exported as “%2”: %3</source>
        <translation>«&#xa0;%1&#xa0;» ne peut pas être exporté sous le nom «&#xa0;%2&#xa0;»&#xa0;: %3</translation>
    </message>
    <message>
        <source>Copying Source Plist Files...</source>
        <translation>Copie des fichiers source…</translation>
    </message>
    <message>
        <source>Converting Plist Files...</source>
        <translation>Conversion des fichiers…</translation>
    </message>
    <message>
        <source>There is not enough memory to read “%1”.</source>
        <translation>Il n’y a pas assez de mémoire pour lire «&#xa0;%1&#xa0;».</translation>
    </message>
    <message>
        <source>The conversion was stopped.</source>
        <translation>La conversion a été arrêtée.</translation>
    </message>
    <message>
        <source>Could not set the permissions of “%1”: %2.</source>
        <translation>Impossible de définir les autorisations de «&#xa0;%1&#xa0;»&#xa0;: %2.</translation>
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
        <translation>Binaire</translation>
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
        <translation>N/D</translation>
    </message>
</context>
<context>
    <name>PlistOutlineReader</name>
    <message>
        <source>“%1” couldn’t be opened because it isn’t a regular file.</source>
        <translation>«&#xa0;%1&#xa0;» n’a pas pu être ouvert, car ce n’est pas un fichier ordinaire.</translation>
    </message>
    <message>
        <source>Only files can be shown, not folders or devices.</source>
        <translation>Seuls les fichiers peuvent être affichés, pas les dossiers ni les périphériques.</translation>
    </message>
    <message>
        <source>The file “%1” couldn’t be opened.</source>
        <translation>Le fichier «&#xa0;%1&#xa0;» n’a pas pu être ouvert.</translation>
    </message>
    <message>
        <source>The file “%1” is too large to show as an outline.</source>
        <translation>Le fichier «&#xa0;%1&#xa0;» est trop volumineux pour être affiché en arborescence.</translation>
    </message>
    <message>
        <source>The file “%1” couldn’t be read.</source>
        <translation>Le fichier «&#xa0;%1&#xa0;» n’a pas pu être lu.</translation>
    </message>
    <message>
        <source>The file “%1” is too large to show as an outline when expanded.</source>
        <translation>Une fois développé, le fichier «&#xa0;%1&#xa0;» est trop volumineux pour être affiché en arborescence.</translation>
    </message>
    <message>
        <source>“%1” can’t be shown as an outline because it isn’t a valid property list.</source>
        <translation>«&#xa0;%1&#xa0;» ne peut pas être affiché en arborescence, car ce n’est pas une liste de propriétés valide.</translation>
    </message>
    <message>
        <source>There is not enough memory to show “%1” as an outline.</source>
        <translation>La mémoire est insuffisante pour afficher «&#xa0;%1&#xa0;» en arborescence.</translation>
    </message>
    <message>
        <source>Close other windows or programs and try again.</source>
        <translation>Fermez d’autres fenêtres ou programmes, puis réessayez.</translation>
    </message>
    <message>
        <source>Its outline needs about %1 MB of memory, but only %2 MB are available.</source>
        <translation>Son arborescence nécessite environ %1&#xa0;Mo de mémoire, mais seuls %2&#xa0;Mo sont disponibles.</translation>
    </message>
</context>
<context>
    <name>PlistPanel</name>
    <message>
        <source>Add Files</source>
        <translation>Ajouter des fichiers</translation>
    </message>
    <message>
        <source>Property Lists and CSV Files (*.plist *.csv *.tsv *.tab)</source>
        <translation>Listes de propriétés et fichiers CSV (*.plist *.csv *.tsv *.tab)</translation>
    </message>
    <message>
        <source>Property Lists (*.plist)</source>
        <translation>Listes de propriétés (*.plist)</translation>
    </message>
    <message>
        <source>CSV and TSV Files (*.csv *.tsv *.tab)</source>
        <translation>Fichiers CSV et TSV (*.csv *.tsv *.tab)</translation>
    </message>
</context>
<context>
    <name>PropertyListTool</name>
    <message>
        <source>“%1” cannot be exported in format %2.</source>
        <translation>«&#xa0;%1&#xa0;» ne peut pas être exporté au format %2.</translation>
    </message>
    <message>
        <source>The property-list tool “%1” could not be started: %2</source>
        <translation>L’outil de listes de propriétés «&#xa0;%1&#xa0;» n’a pas pu être lancé&#xa0;: %2</translation>
    </message>
    <message>
        <source>The property-list tool “%1” crashed while converting “%2”.</source>
        <translation>L’outil de listes de propriétés «&#xa0;%1&#xa0;» a planté pendant la conversion de «&#xa0;%2&#xa0;».</translation>
    </message>
    <message>
        <source>the conversion was stopped</source>
        <translation>la conversion a été arrêtée</translation>
    </message>
</context>
<context>
    <name>ValueComparison</name>
    <message>
        <source>“%1” couldn’t be opened.</source>
        <translation>« %1 » n’a pas pu être ouvert.</translation>
    </message>
    <message>
        <source>Only local files can be compared.</source>
        <translation>Seuls les fichiers locaux peuvent être comparés.</translation>
    </message>
</context>
<context>
    <name>ViewerOpenPanel</name>
    <message>
        <source>Open in Viewer</source>
        <translation>Ouvrir dans la visionneuse</translation>
    </message>
    <message>
        <source>Property Lists (*.plist)</source>
        <translation>Listes de propriétés (*.plist)</translation>
    </message>
    <message>
        <source>Compare With</source>
        <translation>Comparer avec</translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation>Tous les fichiers (*)</translation>
    </message>
</context>
<context>
    <name>corvane::AppDelegate</name>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Fichier</translation>
    </message>
    <message>
        <source>&amp;Window</source>
        <translation>Fe&amp;nêtre</translation>
    </message>
    <message>
        <source>&amp;Close Window</source>
        <translation>&amp;Fermer la fenêtre</translation>
    </message>
    <message>
        <source>A conversion is running. Stop it and quit?</source>
        <translation>Une conversion est en cours. L’arrêter et quitter&#xa0;?</translation>
    </message>
    <message>
        <source>Stop and Quit</source>
        <translation>Arrêter et quitter</translation>
    </message>
    <message>
        <source>Open in &amp;Viewer…</source>
        <translation>Ouvrir dans la &amp;visionneuse…</translation>
    </message>
    <message>
        <source>&amp;Preferences…</source>
        <translation>&amp;Préférences…</translation>
    </message>
    <message>
        <source>&amp;Quit Corvane</source>
        <translation>&amp;Quitter Corvane</translation>
    </message>
    <message>
        <source>&amp;Corvane</source>
        <translation>&amp;Corvane</translation>
    </message>
    <message>
        <source>&amp;Add Files…</source>
        <translation>&amp;Ajouter des fichiers…</translation>
    </message>
    <message>
        <source>&amp;Minimize</source>
        <translation>&amp;Réduire</translation>
    </message>
    <message numerus="yes">
        <source>Open %n viewer windows?</source>
        <translation>
            <numerusform>Ouvrir %n fenêtre de visualisation&#xa0;?</numerusform>
            <numerusform>Ouvrir %n fenêtres de visualisation&#xa0;?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Another program asked to show %n files, each in a window of its own.</source>
        <translation>
            <numerusform>Un autre programme demande d’afficher %n fichier dans sa propre fenêtre.</numerusform>
            <numerusform>Un autre programme demande d’afficher %n fichiers, chacun dans sa propre fenêtre.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Open %n Windows</source>
        <translation>
            <numerusform>Ouvrir %n fenêtre</numerusform>
            <numerusform>Ouvrir %n fenêtres</numerusform>
        </translation>
    </message>
    <message>
        <source>Two files are needed to compare.</source>
        <translation>Il faut deux fichiers pour comparer.</translation>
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
        <translation>A : %1</translation>
    </message>
    <message>
        <source>B: %1</source>
        <translation>B : %1</translation>
    </message>
    <message>
        <source>Find in differences</source>
        <translation>Rechercher dans les différences</translation>
    </message>
    <message>
        <source>&amp;Find:</source>
        <translation>&amp;Rechercher :</translation>
    </message>
    <message>
        <source>Differences</source>
        <translation>Différences</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Copier</translation>
    </message>
    <message>
        <source>Comparing</source>
        <translation>Comparaison en cours</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Cancel the comparison</source>
        <translation>Annuler la comparaison</translation>
    </message>
    <message>
        <source>Comparing…</source>
        <translation>Comparaison…</translation>
    </message>
    <message>
        <source>The comparison was cancelled.</source>
        <translation>La comparaison a été annulée.</translation>
    </message>
    <message>
        <source>Reading A…</source>
        <translation>Lecture de A…</translation>
    </message>
    <message>
        <source>Reading B…</source>
        <translation>Lecture de B…</translation>
    </message>
    <message>
        <source>The files couldn’t be compared.</source>
        <translation>Les fichiers n’ont pas pu être comparés.</translation>
    </message>
</context>
<context>
    <name>corvane::CorvaneApplicationService</name>
    <message>
        <source>Corvane has no action “%1”.</source>
        <translation>Corvane n’a pas d’action «&#xa0;%1&#xa0;».</translation>
    </message>
</context>
<context>
    <name>corvane::CorvaneMainViewController</name>
    <message>
        <source>Add property lists or CSV files to the list (%1)</source>
        <translation>Ajouter des listes de propriétés ou des fichiers CSV à la liste (%1)</translation>
    </message>
    <message>
        <source>Convert every file in the list (%1)</source>
        <translation>Convertir tous les fichiers de la liste (%1)</translation>
    </message>
    <message>
        <source>Remove every file from the list</source>
        <translation>Retirer tous les fichiers de la liste</translation>
    </message>
    <message>
        <source>Export format for all files</source>
        <translation>Format d’exportation pour tous les fichiers</translation>
    </message>
    <message>
        <source>Export Name Not Allowed</source>
        <translation>Nom d’exportation non autorisé</translation>
    </message>
    <message>
        <source>“%1” cannot be used as an export name. %2
Please choose a different name.</source>
        <translation>«&#xa0;%1&#xa0;» ne peut pas servir de nom d’exportation. %2
Veuillez choisir un autre nom.</translation>
    </message>
    <message>
        <source>Export Name Must Be Unique</source>
        <translation>Le nom d’exportation doit être unique</translation>
    </message>
    <message>
        <source>You already have a file in the group set to export a file named: %1.
Each filename to export must be unique. Please choose a different name.</source>
        <translation>Un autre fichier de la liste doit déjà être exporté sous ce nom&#xa0;: %1.
Chaque nom d’exportation doit être unique. Veuillez choisir un autre nom.</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Retirer</translation>
    </message>
    <message numerus="yes">
        <source>Remove %n Files</source>
        <translation>
            <numerusform>Retirer %n fichier</numerusform>
            <numerusform>Retirer %n fichiers</numerusform>
        </translation>
    </message>
    <message>
        <source>Unexpected error</source>
        <translation>Erreur inattendue</translation>
    </message>
    <message>
        <source>
Reason: %1</source>
        <translation>
Raison&#xa0;: %1</translation>
    </message>
    <message>
        <source>Copying Source Plist Files...</source>
        <translation>Copie des fichiers source…</translation>
    </message>
    <message>
        <source>Encountered errors when attempting to convert the following files:</source>
        <translation>Des erreurs sont survenues lors de la conversion des fichiers suivants&#xa0;:</translation>
    </message>
    <message>
        <source>Encountered error when attempting to convert the file:</source>
        <translation>Une erreur est survenue lors de la conversion du fichier&#xa0;:</translation>
    </message>
    <message>
        <source>Name the directory to save the converted plist files in.</source>
        <translation>Nom du dossier où enregistrer les fichiers convertis</translation>
    </message>
    <message>
        <source>Save the converted plist file.</source>
        <translation>Enregistrer le fichier converti</translation>
    </message>
    <message>
        <source>Lossy conversion was used when converting %1. Please review the contents of the converted file.</source>
        <translation>La conversion de %1 a nécessité une conversion de texte avec pertes. Veuillez vérifier le contenu du fichier converti.</translation>
    </message>
    <message>
        <source>Lossy conversion was used when converting %1. Please review the contents of the converted file named %2.</source>
        <translation>La conversion de %1 a nécessité une conversion de texte avec pertes. Veuillez vérifier le contenu du fichier converti nommé %2.</translation>
    </message>
    <message>
        <source>Lossy Text Conversion Used</source>
        <translation>Conversion de texte avec pertes</translation>
    </message>
    <message>
        <source>&amp;Add Files…</source>
        <translation>&amp;Ajouter des fichiers…</translation>
    </message>
    <message>
        <source>&amp;Convert</source>
        <translation>&amp;Convertir</translation>
    </message>
    <message>
        <source>C&amp;lear</source>
        <translation>&amp;Vider</translation>
    </message>
    <message>
        <source>&amp;Use one format for all files:</source>
        <translation>&amp;Un seul format pour tous les fichiers&#xa0;:</translation>
    </message>
    <message>
        <source>The format every file in the list is converted to, while the check box is on</source>
        <translation>Le format vers lequel chaque fichier de la liste est converti, tant que la case est cochée</translation>
    </message>
    <message>
        <source> (exported as “%1”)</source>
        <translation> (exporté sous «&#xa0;%1&#xa0;»)</translation>
    </message>
    <message>
        <source>“%1”</source>
        <translation>«&#xa0;%1&#xa0;»</translation>
    </message>
    <message>
        <source>The first row of %1 repeats the column name %2. Each record holds only the value of the last column with that name. Please review the contents of the converted file named %3.</source>
        <translation>La première ligne de %1 répète le nom de colonne %2. Chaque enregistrement ne contient que la valeur de la dernière colonne portant ce nom. Veuillez vérifier le contenu du fichier converti nommé %3.</translation>
    </message>
    <message>
        <source>Repeated Column Names</source>
        <translation>Noms de colonnes répétés</translation>
    </message>
    <message>
        <source>The first row of %1 repeats the column names %2. Each record holds only the value of the last column with each name. Please review the contents of the converted file named %3.</source>
        <translation>La première ligne de %1 répète les noms de colonne %2. Chaque enregistrement ne contient que la valeur de la dernière colonne portant chacun de ces noms. Veuillez vérifier le contenu du fichier converti nommé %3.</translation>
    </message>
    <message>
        <source>Checking File Formats...</source>
        <translation>Vérification des formats de fichier…</translation>
    </message>
</context>
<context>
    <name>corvane::DifferencesModel</name>
    <message>
        <source>Changed</source>
        <translation>Modifié</translation>
    </message>
    <message>
        <source>Added</source>
        <translation>Ajouté</translation>
    </message>
    <message>
        <source>Removed</source>
        <translation>Supprimé</translation>
    </message>
    <message>
        <source>(top level)</source>
        <translation>(niveau supérieur)</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>Modification</translation>
    </message>
    <message>
        <source>Key Path</source>
        <translation>Chemin de clé</translation>
    </message>
    <message>
        <source>A’s Value</source>
        <translation>Valeur dans A</translation>
    </message>
    <message>
        <source>B’s Value</source>
        <translation>Valeur dans B</translation>
    </message>
    <message>
        <source>The files are the same.</source>
        <translation>Les fichiers sont identiques.</translation>
    </message>
    <message>
        <source>%1, %2, %3</source>
        <extracomment>The three counts of the compare window&apos;s summary: changed, added, removed.</extracomment>
        <translation>%1, %2, %3</translation>
    </message>
    <message numerus="yes">
        <source>%n changed</source>
        <translation>
            <numerusform>%n modifié</numerusform>
            <numerusform>%n modifiés</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n added</source>
        <translation>
            <numerusform>%n ajouté</numerusform>
            <numerusform>%n ajoutés</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n removed</source>
        <translation>
            <numerusform>%n supprimé</numerusform>
            <numerusform>%n supprimés</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>(%n array(s) compared position by position: too different to align.)</source>
        <translation>
            <numerusform>(%n tableau comparé position par position : trop différent pour être aligné.)</numerusform>
            <numerusform>(%n tableaux comparés position par position : trop différents pour être alignés.)</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>corvane::DropCountBadge</name>
    <message>
        <source>Only property lists and CSV files can be added</source>
        <translation>Seuls les listes de propriétés et les fichiers CSV peuvent être ajoutés</translation>
    </message>
    <message numerus="yes">
        <source>Add %n file(s)</source>
        <translation>
            <numerusform>Ajouter %n fichier</numerusform>
            <numerusform>Ajouter %n fichiers</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n not a property list or CSV file</source>
        <translation>
            <numerusform>%n n’est ni une liste de propriétés ni un fichier CSV</numerusform>
            <numerusform>%n ne sont ni des listes de propriétés ni des fichiers CSV</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>corvane::FindBar</name>
    <message>
        <source>Match case</source>
        <translation>Respecter la casse</translation>
    </message>
    <message>
        <source>Find</source>
        <translation>Rechercher</translation>
    </message>
    <message>
        <source>Matches</source>
        <translation>Occurrences</translation>
    </message>
    <message>
        <source>Search note</source>
        <translation>Remarque sur la recherche</translation>
    </message>
    <message>
        <source>Previous match (Shift+F3)</source>
        <translation>Occurrence précédente (Maj+F3)</translation>
    </message>
    <message>
        <source>Next match (F3)</source>
        <translation>Occurrence suivante (F3)</translation>
    </message>
    <message>
        <source>Close the find bar (Esc)</source>
        <translation>Fermer la barre de recherche (Échap)</translation>
    </message>
    <message>
        <source>Close the find bar</source>
        <translation>Fermer la barre de recherche</translation>
    </message>
    <message>
        <source>Searching…</source>
        <translation>Recherche en cours…</translation>
    </message>
    <message>
        <source>Wrapped around to the start</source>
        <translation>Recherche reprise au début</translation>
    </message>
    <message>
        <source>Wrapped around to the end</source>
        <translation>Recherche reprise à la fin</translation>
    </message>
    <message>
        <source>No matches</source>
        <translation>Aucune occurrence</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 sur %2</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Effacer</translation>
    </message>
</context>
<context>
    <name>corvane::LargeTextView</name>
    <message>
        <source>Copy</source>
        <translation>Copier</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Tout sélectionner</translation>
    </message>
</context>
<context>
    <name>corvane::LineNumberGutter</name>
    <message>
        <source>Line numbers</source>
        <translation>Numéros de ligne</translation>
    </message>
</context>
<context>
    <name>corvane::OutlineFindBar</name>
    <message>
        <source>Match case</source>
        <translation>Respecter la casse</translation>
    </message>
    <message>
        <source>Find keys and values</source>
        <translation>Rechercher des clés et des valeurs</translation>
    </message>
    <message>
        <source>Matches</source>
        <translation>Occurrences</translation>
    </message>
    <message>
        <source>Search note</source>
        <translation>Remarque sur la recherche</translation>
    </message>
    <message>
        <source>Previous match (Shift+F3)</source>
        <translation>Occurrence précédente (Maj+F3)</translation>
    </message>
    <message>
        <source>Next match (F3)</source>
        <translation>Occurrence suivante (F3)</translation>
    </message>
    <message>
        <source>Close the find bar (Esc)</source>
        <translation>Fermer la barre de recherche (Échap)</translation>
    </message>
    <message>
        <source>Close the find bar</source>
        <translation>Fermer la barre de recherche</translation>
    </message>
    <message>
        <source>Searching…</source>
        <translation>Recherche en cours…</translation>
    </message>
    <message>
        <source>Wrapped around to the start</source>
        <translation>Recherche reprise au début</translation>
    </message>
    <message>
        <source>Wrapped around to the end</source>
        <translation>Recherche reprise à la fin</translation>
    </message>
    <message>
        <source>No matches</source>
        <translation>Aucune occurrence</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 sur %2</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Effacer</translation>
    </message>
</context>
<context>
    <name>corvane::PlistConversionTableModel</name>
    <message>
        <source>Current Format: %1</source>
        <translation>Format actuel&#xa0;: %1</translation>
    </message>
    <message>
        <source>Exported as “%1” (%2)</source>
        <translation>Exporté sous «&#xa0;%1&#xa0;» (%2)</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>Export as %1, named %2</source>
        <translation>Exportation au format %1 sous le nom %2</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Fichier</translation>
    </message>
    <message>
        <source>Export As</source>
        <translation>Exporter sous</translation>
    </message>
    <message>
        <source>Current Format: Checking…</source>
        <translation>Format actuel&#xa0;: vérification…</translation>
    </message>
</context>
<context>
    <name>corvane::PlistConversionTableView</name>
    <message>
        <source>Drop property lists or CSV files here, or use Add Files…</source>
        <translation>Déposez ici des listes de propriétés ou des fichiers CSV, ou utilisez «&#xa0;Ajouter des fichiers…&#xa0;»</translation>
    </message>
    <message>
        <source>Files to convert</source>
        <translation>Fichiers à convertir</translation>
    </message>
    <message>
        <source>Each row names a file, its current format, and the format and name it is exported as. F2 renames, Space chooses the format, Delete removes.</source>
        <translation>Chaque ligne indique un fichier, son format actuel, et le format et le nom sous lesquels il est exporté. F2 renomme, Espace choisit le format, Suppr retire.</translation>
    </message>
</context>
<context>
    <name>corvane::PlistOutlineModel</name>
    <message>
        <source>Key</source>
        <translation>Clé</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Valeur</translation>
    </message>
    <message>
        <source>Root</source>
        <translation>Racine</translation>
    </message>
    <message>
        <source>String</source>
        <translation>Chaîne</translation>
    </message>
    <message>
        <source>Integer</source>
        <translation>Entier</translation>
    </message>
    <message>
        <source>Real</source>
        <translation>Réel</translation>
    </message>
    <message>
        <source>Boolean</source>
        <translation>Booléen</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Data</source>
        <translation>Données</translation>
    </message>
    <message>
        <source>Array</source>
        <translation>Tableau</translation>
    </message>
    <message>
        <source>Dictionary</source>
        <translation>Dictionnaire</translation>
    </message>
    <message>
        <source>UID</source>
        <translation>UID</translation>
    </message>
    <message>
        <source>true</source>
        <translation>vrai</translation>
    </message>
    <message>
        <source>false</source>
        <translation>faux</translation>
    </message>
    <message numerus="yes">
        <source>%1 (%Ln byte(s))</source>
        <translation>
            <numerusform>%1 (%Ln octet)</numerusform>
            <numerusform>%1 (%Ln octets)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln item(s)</source>
        <translation>
            <numerusform>%Ln élément</numerusform>
            <numerusform>%Ln éléments</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>corvane::PlistOutlineView</name>
    <message>
        <source>Copy Key Path</source>
        <translation>Copier le chemin de clé</translation>
    </message>
    <message>
        <source>Property list outline</source>
        <translation>Arborescence de la liste de propriétés</translation>
    </message>
    <message>
        <source>Reading the property list…</source>
        <translation>Lecture de la liste de propriétés…</translation>
    </message>
</context>
<context>
    <name>corvane::PlistPlainTextViewerWindow</name>
    <message>
        <source>Font size</source>
        <translation>Taille de police</translation>
    </message>
    <message>
        <source>This file is a binary property list, shown here as XML.</source>
        <translation>Ce fichier est une liste de propriétés binaire, affichée ici en XML.</translation>
    </message>
    <message>
        <source>File contents</source>
        <translation>Contenu du fichier</translation>
    </message>
    <message>
        <source>Go to Line</source>
        <translation>Aller à la ligne</translation>
    </message>
    <message>
        <source>Line (1 to %1):</source>
        <translation>Ligne (1 à %1)&#xa0;:</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Affichage</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Texte</translation>
    </message>
    <message>
        <source>The file’s text (Ctrl+1)</source>
        <translation>Le texte du fichier (Ctrl+1)</translation>
    </message>
    <message>
        <source>Outline</source>
        <translation>Arborescence</translation>
    </message>
    <message>
        <source>The property list’s keys, types and values (Ctrl+2)</source>
        <translation>Les clés, types et valeurs de la liste de propriétés (Ctrl+2)</translation>
    </message>
    <message>
        <source>Wrap long lines</source>
        <translation>Retour automatique à la ligne</translation>
    </message>
    <message>
        <source>Co&amp;mpare With…</source>
        <translation>Co&amp;mparer avec…</translation>
    </message>
</context>
<context>
    <name>corvane::PlistPlainTextViewerWindowController</name>
    <message>
        <source>Failed to Load</source>
        <translation>Échec du chargement</translation>
    </message>
    <message>
        <source>Failed to load document.</source>
        <translation>Le document n’a pas pu être chargé.</translation>
    </message>
    <message>
        <source>The outline couldn’t be shown.</source>
        <translation>L’arborescence n’a pas pu être affichée.</translation>
    </message>
</context>
<context>
    <name>corvane::PreferencesContentViewController</name>
    <message>
        <source>Remove converted files from the list after saving them</source>
        <translation>Retirer les fichiers convertis de la liste après leur enregistrement</translation>
    </message>
    <message>
        <source>When converting CSV files, use the first row as dictionary keys if possible</source>
        <translation>Lors de la conversion de fichiers CSV, utiliser si possible la première ligne comme clés de dictionnaire</translation>
    </message>
    <message>
        <source>File extension for XML property lists:</source>
        <translation>Extension des listes de propriétés XML&#xa0;:</translation>
    </message>
</context>
<context>
    <name>corvane::PreferencesWindow</name>
    <message>
        <source>Corvane Preferences</source>
        <translation>Préférences de Corvane</translation>
    </message>
</context>
<context>
    <name>corvane::ProgressViewController</name>
    <message>
        <source>Converting</source>
        <translation>Conversion</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Arrêter</translation>
    </message>
    <message>
        <source>Stop the conversion; nothing is saved (Esc)</source>
        <translation>Arrêter la conversion&#xa0;; rien n’est enregistré (Échap)</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Converts property lists between XML, binary and JSON, and CSV/TSV files into property lists or JSON.
With files, adds them to the list of the running Corvane (or of a new one).</source>
        <translation>Convertit les listes de propriétés entre XML, binaire et JSON, et les fichiers CSV/TSV en listes de propriétés ou en JSON.
Les fichiers donnés sont ajoutés à la liste du Corvane en cours d’exécution (ou d’un nouveau).</translation>
    </message>
    <message>
        <source>Open the files read-only in viewer windows.</source>
        <translation>Ouvrir les fichiers en lecture seule dans des fenêtres de visionneuse.</translation>
    </message>
    <message>
        <source>Files or file URIs.</source>
        <translation>Fichiers ou URI de fichiers.</translation>
    </message>
    <message>
        <source>no D-Bus session bus (%1); other programs cannot reach Corvane.</source>
        <translation>pas de bus de session D-Bus (%1)&#xa0;; les autres programmes ne peuvent pas joindre Corvane.</translation>
    </message>
    <message>
        <source>Compare two property lists in a window; return once it has closed.</source>
        <translation>Comparer deux listes de propriétés dans une fenêtre ; ne rendre la main qu’une fois celle-ci fermée.</translation>
    </message>
    <message>
        <source>--compare takes two files, and no other option.</source>
        <translation>--compare attend deux fichiers et aucune autre option.</translation>
    </message>
</context>
</TS>
