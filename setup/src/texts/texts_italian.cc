// The Italian texts of the setup: its wizard texts (with the codec texts it
// replaces) and its job texts. Windows-1252 source: letters beyond ASCII are
// written as escapes of their Windows-1252 bytes.
#include <iterator>

#include "texts/language_tables.h"

namespace setup_ns {
namespace {

// Supplies the Italian wording as two tables keyed by text number and hands both out through one
// accessor, which pairs each table with its row count and code page. The arrays sit in an unnamed
// namespace, so code elsewhere reaches the rows through ItalianTexts(). A row is identified by its
// number, not by its place: id 7 stands at index 2, and id 150 comes after 163, so a search that
// relies on sorted ids would go wrong here. AVANTI and ANNULLA inside the wizard pages name the
// buttons of rows 134 and 113, so a changed label must be changed there too.
const SetupText kWizardRows[] = {
    {2, "Installazione di %k63 - un prodotto Korval "},
    {3, "Benvenuti nell'installazione"},
    {7, "Un prodotto Korval.\n\nQuesto programma installer\xe0 \"%k63\" sul computer.\nFare clic su AVANTI per avviare l'installazione. Se non si desidera\ninstallare \"%k63\" ora, fare clic su ANNULLA."},
    {8, "CONTRATTO DI LICENZA CON L'UTENTE FINALE DI MIRELANTA\n\n"
        "Leggere attentamente questo contratto prima di installare il software. Installando, copiando o "
        "utilizzando il software si accettano le sue condizioni. Se non si accettano, non installare il "
        "software e fare clic su ANNULLA.\n\n"
        "1. Concessione della licenza. Korval concede il diritto non esclusivo e non trasferibile di "
        "installare e utilizzare una copia del software su un computer per i propri scopi.\n\n"
        "2. Propriet\xe0. Il software, la sua documentazione e ogni loro copia restano di propriet\xe0 di "
        "Korval e dei suoi licenzianti e sono protetti dalle leggi sul diritto d'autore e dai trattati "
        "internazionali.\n\n"
        "3. Limitazioni. Non \xe8 consentito noleggiare, prestare, vendere o concedere in sublicenza il "
        "software, n\xe9 decodificarlo, decompilarlo o disassemblarlo, salvo ove la legge lo consenta "
        "espressamente.\n\n"
        "4. Plug-in. Il programma di installazione pu\xf2 inserire plug-in nei programmi di montaggio video "
        "che trova su questo computer. Tali programmi sono prodotti di altre societ\xe0 e sono soggetti "
        "alle loro condizioni di licenza.\n\n"
        "5. Nessuna garanzia. Il software viene fornito cos\xec com'\xe8. Korval non garantisce che sia privo "
        "di errori n\xe9 che soddisfi le vostre esigenze.\n\n"
        "6. Limitazione di responsabilit\xe0. Nei limiti consentiti dalla legge, Korval non risponde della "
        "perdita di dati, profitti o affari, n\xe9 di danni indiretti derivanti dall'uso del software.\n\n"
        "7. Cessazione. Questa licenza cessa quando se ne viola una qualsiasi condizione. In tal caso "
        "occorre rimuovere ogni copia del software dai propri computer.\n\n"
        "8. Legge applicabile. Questo contratto \xe8 regolato dalla legge del paese in cui Korval ha la sua "
        "sede.\n\n"
        "Fare clic sul pulsante sottostante per accettare le condizioni di questo contratto."},
    {15, "Rimuovi %k63"},
    {16, "Un prodotto Korval.\n\nQuesto programma rimuover\xe0 %k63 dal computer.\nFare clic su AVANTI per avviare la disinstallazione.\nSe non si desidera rimuovere %k63\nora, fare clic su ANNULLA."},
    {17, "Disinstallazione di %k63 - un prodotto Korval "},
    {20, "Installazione di %k63 completata."},
    {21, "Installazione di %k63 completata.\n\nVi auguriamo grande successo con %k63!\n\nIl vostro team Korval!"},
    {22, "Disinstallazione di %k63 completata."},
    {23, "%k5 \xe8 stato rimosso dal sistema.\n\n\n\xc8 possibile reinstallare %k63 o qualsiasi altro\nprodotto Korval in qualsiasi momento."},
    {25, "Avvia %k63 %k4"},
    {27, "Installa un aggiornamento di %k63 - un prodotto Korval "},
    {28, "%k63 Installa aggiornamento"},
    {29, "Un prodotto Korval.\n\nQuesto programma aggiunger\xe0 o aggiorner\xe0 parti di %k63\nsul computer.\nFare clic su AVANTI per avviare l'aggiornamento.\nFare clic su ANNULLA se non si desidera modificare\n%k63 in questo momento."},
    {30, "Aggiornamento di %k63 completato"},
    {31, "%k63 \xe8 stato installato e aggiornato.\n\nVi auguriamo grande successo con %k63!\n\nIl vostro team Korval!"},
    {35, "Pronti per l'installazione?"},
    {36, "Configurazione dell'installazione:"},
    {37, "Installa"},
    {38, "Pronti per la disinstallazione?"},
    {39, "Verranno eseguite le fasi seguenti:"},
    {40, "Avvia la disinstallazione"},
    {41, "Pronti per l'installazione?"},
    {42, "Verranno eseguite le fasi seguenti:"},
    {43, "Avvia l'aggiornamento"},
    {45, "%k63 - Apri la homepage\n\n%k44"},
    {56, "\n\nGentili Signore e Signori,\n...\n\n\n\n<< Indicare: numero di telefono e indirizzo del mittente >>"},
    {67, "Installazione di %k63 completata.\nPer familiarizzare con il programma consigliamo di\nseguire il tutorial.\nPer trovare definizioni specifiche\nusare la guida integrata nel programma.\n\nVi auguriamo grande successo con Dostrava!\n\nIl vostro team Korval!"},
    {72, "In caso di problemi, inviateci un'e-mail..."},
    {93, "%k63 %k4 - Manuale"},
    {101, "%s\n%s\n in \n%s\n\n%d file completati"},
    {102, "%s\n%s\n in \n%s\n\n%d file su %d completati"},
    {103, "Calcolo della dimensione totale ..."},
    {104, "Copia ..."},
    {105, "Durante l'elaborazione di\n\n %#s \n\nsi \xe8 verificato il seguente errore:\n\n+++ %s (%d) +++\n%s"},
    {106, "\n\nIgnorare e continuare?"},
    {107, "Impossibile creare la cartella\n\n %#s \n\n+++ %s (%d) +++\n%s"},
    {108, "Operazione terminata con %d errori.\nPer questo motivo potrebbero verificarsi errori o problemi\nnelle fasi successive."},
    {109, "L'accesso al file \xe8 stato negato.\nPrima di iniziare, verificare di essere\nin grado e autorizzati a installare programmi."},
    {110, "Questo file \xe8 protetto da scrittura. Disattivare la protezione\nsolo se si \xe8 pienamente consapevoli\ndelle possibili conseguenze."},
    {111, "Il file \xe8 gi\xe0 in uso.\nChiudere tutti i programmi interessati da\nquesta installazione prima di continuare."},
    {112, "OK"},
    {113, "Annulla"},
    {114, "Elimina cartella\n%s"},
    {115, "Elimina file\n%s"},
    {116, "Elimina cartella del registro\n%s"},
    {117, "Elimina chiave del registro\n%s"},
    {118, "Interrompere l'installazione?"},
    {119, "%k63 - Installazione ..."},
    {120, "Scegliere la cartella di destinazione"},
    {121, "Scopo previsto"},
    {122, "Scrivere il programma e i relativi dati\nsul disco rigido: circa %k10\n\nUna sottocartella %k1 verr\xe0\ncreata automaticamente.\n\n\nScegliere la cartella di destinazione o\nfare clic su AVANTI per continuare."},
    {123, "Sfoglia"},
    {124, "Spazio disponibile: %LD byte"},
    {125, "Destinazione scelta: %#s"},
    {126, "Scegliere un disco rigido pi\xf9 grande"},
    {127, "Unit\xe0 non riconosciuta"},
    {128, "L'unit\xe0 di destinazione non \xe8 stata trovata o non \xe8\nun disco rigido interno."},
    {129, "Scegliere un disco rigido"},
    {130, "La destinazione deve essere una cartella!"},
    {131, "Manca la lettera dell'unit\xe0"},
    {132, "Operazione non consentita."},
    {133, "Se necessario, contattare l'assistenza\n"},
    {134, "Avanti >>"},
    {135, "<< Indietro"},
    {136, "Prodotto"},
    {137, "Copyright"},
    {138, "Contratto di licenza"},
    {139, "Accetto le condizioni di questo contratto di licenza"},
    {140, "ancora %0.1f minuti"},
    {141, "ancora %.0f secondi"},
    {142, "   (totale: %0.1f minuti)"},
    {143, "Per una risposta rapida ai vostri problemi potete inviare ora un'e-mail\nal produttore. Allegando dei file (protocollo ecc.) all'e-mail,\nl'analisi richiede meno tempo e si pu\xf2 trovare\nrapidamente una soluzione.\n\nPremere 'OK' se si desidera inviare un'e-mail ora."},
    {144, "Errore durante la creazione dell'e-mail.\n\nNon \xe8 stato trovato alcun account di posta elettronica."},
    {145, "Avvia %k63"},
    {146, "Versione pi\xf9 recente da Internet ..."},
    {149, "Alcuni file da sostituire sono protetti da scrittura.\nIl programma di installazione rimuove la protezione di questi file\ne li sostituisce."},
    {158, "Codec video consigliati"},
    {162, "Il pacchetto di codec non fa parte di questo prodotto; viene installato a parte."},
    {163, "\xc8 possibile installarlo ora, oppure in seguito dal sito web del suo editore."},
    {150, "Il percorso \xe8 troppo lungo per i file del programma.\nScegliere un percorso pi\xf9 breve."},
};

// Ids run from 165 to 214 without a gap and then jump to 220; the highest wizard id is 163, so no
// number occurs in both tables. Rows 170 and 172 end on "in" and leave the sentence open for a
// destination, while rows 183 to 187 end in a newline and a tab, so that whatever is put behind
// them starts indented on its own line. Two kinds of placeholder meet here: %s in row 190 takes an
// argument of the call, but %k1 in row 191 is no printf conversion and needs a formatter that
// knows it. Translations must keep both exactly.
const SetupText kJobRows[] = {
    {165, "Esci"},
    {166, "Errore. Nessuna installazione trovata."},
    {167, "Il software pu\xf2 essere aggiornato solo dopo\nun'installazione completa.\n\nInstallare prima %k1 [%k4].\nPu\xf2 essere scaricato gratuitamente da\n%k71"},
    {168, "Scegliere i plug-in"},
    {169, "Alcuni programmi di montaggio consentono di integrare direttamente altri\nprogrammi come Mirelanta per facilitare il lavoro. Nel sistema sono stati\nrilevati automaticamente i seguenti programmi di montaggio che accettano plug-in.\nPer installare un plug-in Mirelanta attivare la casella di controllo."},
    {170, "%k1 Copia programma in"},
    {171, "%k1 Copia percorso del software in"},
    {172, "Copia clipart in"},
    {173, "Prepara la configurazione"},
    {174, "Copia risorse in"},
    {175, "Copia esempi, workshop ... in"},
    {176, "%k1 Prepara la disinstallazione"},
    {177, "Crea le voci di registro dell'applicazione"},
    {178, "Registra in 'IMPOSTAZIONI / SOFTWARE'"},
    {179, "Aggiungi al menu Start:\n\t%k25"},
    {180, "Crea icona sul desktop:\n\t%k46"},
    {181, "Elimina %k1\n\t%k19"},
    {182, "La voce di registro per trovare %k1 non esiste. Alcuni dati potrebbero restare nel sistema. Questo tuttavia non danneggia il sistema."},
    {183, "Elimina componenti come i plug-in\n\t"},
    {184, "Elimina componenti di cartella in USER\n\t"},
    {185, "Elimina componenti di chiave in USER\n\t"},
    {186, "Elimina componenti di cartella in MACHINE\n\t"},
    {187, "Elimina componenti di chiave in MACHINE\n\t"},
    {188, "Elimina le voci di registro dell'applicazione"},
    {189, "Rimuovi da 'IMPOSTAZIONI / SOFTWARE'"},
    {190, "Plug-in per Premiere %s"},
    {191, "Copia plug-in Premiere %k1 in"},
    {192, "Crea cartella in Premiere"},
    {193, "Prepara il registro per il plug-in Premiere"},
    {194, "Plug-in per MediaStudio %s"},
    {195, "Copia plug-in MediaStudio %k1 in"},
    {196, "Plug-in per VideoStudio %s"},
    {197, "Copia plug-in VideoStudio %k1 in"},
    {198, "Plug-in per %s"},
    {199, "Copia plug-in Canopus %k1 in"},
    {200, "Crea cartella in Rex"},
    {201, "Prepara il registro per il plug-in Rex"},
    {202, "completato, esci"},
    {203, "L'estensione %k63 richiede\nun'installazione completa di %k1.\n\nInstallare prima %k1 [%k4].\nPu\xf2 essere scaricato gratuitamente da\n%k71"},
    {204, "Rimuovi componenti del registro"},
    {205, "Registra come componente DirectX Media.\n(Sony Vegas)"},
    {206, "Registra componenti"},
    {207, "Plug-in per Pinnacle Edition %s"},
    {208, "Copia plug-in Pinnacle-Edition %k1 in"},
    {209, "Plug-in per Pinnacle Studio %s"},
    {210, "Copia plug-in Pinnacle-Studio %k1 in"},
    {211, "Plug-in per Edius %s"},
    {212, "Copia plug-in Edius %k1 in"},
    {213, "Non \xe8 stato possibile rimuovere completamente %k5: alcuni file sono in uso.\nVerranno rimossi al prossimo riavvio di Windows.\nFino ad allora %k63 resta nell'elenco dei programmi installati."},
    {214, "Non \xe8 stato possibile rimuovere completamente %k5.\nIl protocollo di installazione elenca i file rimasti."},
    {220, "Su questo computer \xe8 gi\xe0 in corso un'altra installazione di %k63.\nAttendere che termini, quindi avviare di nuovo questa installazione.\nQuesta installazione non ha modificato nulla."},
};

}  // namespace

// The accessor takes no argument and needs no setup call before it: the object is ready by the
// time the first call returns, and later calls hand back the same one. If several threads make the
// first call together, the language lets one of them initialise and holds the others until it is
// done. The function stands after the unnamed namespace has closed, which gives it external
// linkage, whereas the two arrays stay private. The Polish and Portuguese sources reuse the names
// kWizardRows and kJobRows, which works as long as each source is compiled as its own translation
// unit.
const LanguageTexts& ItalianTexts() {
  // The order of the inner braces matters: the wizard table comes first and the job table second,
  // and both lists have the same shape, so little but the names would show a swap. An array passed
  // on as a pointer loses its length, so std::size supplies it, here 82 and 51; a row added to a
  // table is counted without any edit in this place. The code page must match the bytes of the
  // rows. The byte \xe0 in row 7 is a complete letter in Windows-1252, but in UTF-8 it opens a
  // three-byte sequence, which the space after it would break.
  static const LanguageTexts texts{{kWizardRows, std::size(kWizardRows), kCodePage1252},
                                   {kJobRows, std::size(kJobRows), kCodePage1252}};
  // Returning a reference is sound because the object is static and outlives the call; with an
  // ordinary local variable the reference would dangle. The rows are not copied on the way out
  // either: the arrays have static storage too, so a caller may hold on to the result instead of
  // asking again. It is const, so a caller cannot exchange a table or a count through it.
  return texts;
}

}  // namespace setup_ns
