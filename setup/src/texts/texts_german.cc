// The German texts of the setup: its wizard texts (with the codec texts it
// replaces) and its job texts. Windows-1252 source: letters beyond ASCII are
// written as escapes of their Windows-1252 bytes.
#include <iterator>

#include "texts/language_tables.h"

namespace setup_ns {
namespace {

// Some rows depend on each other's wording. Texts 7, 16 and 29 tell the user to click WEITER or
// ABBRECHEN, which are the words of 134 and 113, and 143 names the 'OK' of 112, so a renamed
// button means changing these texts as well. Texts 35 and 41 read the same, as do 39 and 42, but
// each id keeps its own row, so one can be reworded without the other. Line breaks are set by hand
// with \n, so a longer translation has to be broken again to keep its lines short.
const SetupText kWizardRows[] = {
    {2, "Installation von %k63 - ein Produkt von Korval "},
    {3, "Willkommen zur Installation"},
    {7, "Ein Produkt von Korval.\n\nDieses Programm installiert \"%k63\" auf Ihrem Computer.\nKlicken Sie auf WEITER, um die Installation zu starten. Wenn Sie\n\"%k63\" jetzt nicht installieren m\xf6" "chten, klicken Sie auf ABBRECHEN."},
    {8, "MIRELANTA ENDBENUTZER-LIZENZVERTRAG\n\n"
        "Bitte lesen Sie diesen Vertrag sorgf\xe4ltig, bevor Sie die Software installieren. Indem Sie die "
        "Software installieren, kopieren oder benutzen, erkl\xe4ren Sie sich mit seinen Bedingungen "
        "einverstanden. Wenn Sie nicht einverstanden sind, installieren Sie die Software nicht und "
        "klicken Sie auf ABBRECHEN.\n\n"
        "1. Einr\xe4umung der Lizenz. Korval r\xe4umt Ihnen das nicht ausschlie\xdfliche, nicht \xfc" "bertragbare "
        "Recht ein, eine Kopie der Software auf einem Computer f\xfcr Ihre eigenen Zwecke zu installieren "
        "und zu benutzen.\n\n"
        "2. Eigentum. Die Software, ihre Dokumentation und jede Kopie davon bleiben Eigentum von Korval "
        "und seinen Lizenzgebern und sind durch das Urheberrecht und internationale Vertr\xe4ge gesch\xfctzt.\n\n"
        "3. Einschr\xe4nkungen. Sie d\xfcrfen die Software weder vermieten, verleihen, verkaufen noch "
        "unterlizenzieren, und Sie d\xfcrfen sie nicht zur\xfc" "ckentwickeln, dekompilieren oder "
        "disassemblieren, soweit das Gesetz dies nicht ausdr\xfc" "cklich erlaubt.\n\n"
        "4. Plug-ins. Das Setup kann Plug-ins in Videoschnittprogramme einsetzen, die es auf diesem "
        "Computer findet. Diese Programme sind Produkte anderer Firmen und unterliegen deren eigenen "
        "Lizenzbedingungen.\n\n"
        "5. Keine Gew\xe4hrleistung. Die Software wird so geliefert, wie sie ist. Korval \xfc" "bernimmt keine "
        "Gew\xe4hr daf\xfcr, dass sie fehlerfrei ist oder Ihren Anforderungen entspricht.\n\n"
        "6. Haftungsbeschr\xe4nkung. Soweit das Gesetz es zul\xe4sst, haftet Korval nicht f\xfcr den Verlust von "
        "Daten, Gewinn oder Gesch\xe4" "ften und nicht f\xfcr mittelbare Sch\xe4" "den, die aus der Benutzung der "
        "Software entstehen.\n\n"
        "7. Beendigung. Diese Lizenz endet, sobald Sie gegen eine ihrer Bedingungen versto\xdf" "en. Sie "
        "m\xfcssen dann jede Kopie der Software von Ihren Computern entfernen.\n\n"
        "8. Anwendbares Recht. Dieser Vertrag unterliegt dem Recht des Landes, in dem Korval seinen Sitz "
        "hat.\n\n"
        "Klicken Sie auf die Schaltfl\xe4" "che unten, um die Bedingungen dieses Vertrags anzunehmen."},
    {15, "%k63 entfernen"},
    {16, "Ein Produkt von Korval.\n\nDieses Programm entfernt %k63 von Ihrem Computer.\nKlicken Sie auf WEITER, um die Deinstallation zu starten.\nWenn Sie %k63 jetzt nicht entfernen m\xf6" "chten,\nklicken Sie auf ABBRECHEN."},
    {17, "Deinstallation von %k63 - ein Produkt von Korval "},
    {20, "Die Installation von %k63 ist abgeschlossen."},
    {21, "Die Installation von %k63 ist abgeschlossen.\n\nWir w\xfcnschen Ihnen viel Erfolg mit %k63!\n\nIhr Korval-Team!"},
    {22, "Die Deinstallation von %k63 ist abgeschlossen."},
    {23, "%k5 wurde von Ihrem System entfernt.\n\n\nSie k\xf6nnen %k63 oder andere Produkte von\nKorval jederzeit wieder installieren."},
    {25, "%k63 %k4 starten"},
    {27, "Update f\xfcr %k63 installieren - ein Produkt von Korval "},
    {28, "%k63 Update installieren"},
    {29, "Ein Produkt von Korval.\n\nDieses Programm erg\xe4nzt oder aktualisiert Teile von %k63\nauf Ihrem Computer.\nKlicken Sie auf WEITER, um das Update zu starten.\nKlicken Sie auf ABBRECHEN, wenn Sie an %k63\njetzt nichts \xe4ndern m\xf6" "chten."},
    {30, "Das Update von %k63 ist abgeschlossen"},
    {31, "%k63 wurde installiert und aktualisiert.\n\nWir w\xfcnschen Ihnen viel Erfolg mit %k63!\n\nIhr Korval-Team!"},
    {35, "Sind Sie bereit f\xfcr die Installation?"},
    {36, "Installationsumfang:"},
    {37, "Installieren"},
    {38, "Sind Sie bereit f\xfcr die Deinstallation?"},
    {39, "Die folgenden Schritte werden ausgef\xfchrt:"},
    {40, "Deinstallation starten"},
    {41, "Sind Sie bereit f\xfcr die Installation?"},
    {42, "Die folgenden Schritte werden ausgef\xfchrt:"},
    {43, "Update starten"},
    {45, "%k63 - Homepage \xf6" "ffnen\n\n%k44"},
    {56, "\n\nSehr geehrte Damen und Herren,\n...\n\n\n\n<< Bitte angeben: Telefonnummer und Anschrift des Absenders >>"},
    {67, "Die Installation von %k63 ist abgeschlossen.\nUm das Programm kennenzulernen, empfehlen wir Ihnen,\ndas Tutorial durchzuarbeiten.\nEinzelne Begriffe erkl\xe4rt Ihnen\ndie eingebaute Hilfe des Programms.\n\nWir w\xfcnschen Ihnen viel Erfolg mit Dostrava!\n\nIhr Korval-Team!"},
    {72, "Bei Problemen schicken Sie uns bitte eine E-Mail..."},
    {93, "%k63 %k4 - Handbuch"},
    {101, "%s\n%s\n nach \n%s\n\n%d Dateien fertig"},
    {102, "%s\n%s\n nach \n%s\n\n%d von %d Dateien fertig"},
    {103, "Gesamtgr\xf6\xdf" "e wird berechnet ..."},
    {104, "Kopieren ..."},
    {105, "Beim Bearbeiten von\n\n %#s \n\nist folgender Fehler aufgetreten:\n\n+++ %s (%d) +++\n%s"},
    {106, "\n\nIgnorieren und fortfahren?"},
    {107, "Das Verzeichnis\n\n %#s \n\nkann nicht angelegt werden\n+++ %s (%d) +++\n%s"},
    {108, "Vorgang mit %d Fehlern beendet.\nDadurch k\xf6nnen in den n\xe4" "chsten Schritten\nweitere Fehler oder Probleme auftreten."},
    {109, "Der Zugriff auf die Datei wurde verweigert.\nStellen Sie vor dem Start sicher, dass Sie\nProgramme installieren k\xf6nnen und d\xfcrfen."},
    {110, "Diese Datei ist schreibgesch\xfctzt. Heben Sie den Schreibschutz\nnur auf, wenn Ihnen die m\xf6glichen Folgen\nvoll bewusst sind."},
    {111, "Die Datei wird gerade benutzt.\nBitte schlie\xdf" "en Sie alle Programme, die diese Installation\nbetrifft, bevor Sie fortfahren."},
    {112, "OK"},
    {113, "Abbrechen"},
    {114, "Verzeichnis l\xf6schen\n%s"},
    {115, "Datei l\xf6schen\n%s"},
    {116, "Registry-Verzeichnis l\xf6schen\n%s"},
    {117, "Registry-Schl\xfcssel l\xf6schen\n%s"},
    {118, "Installation abbrechen?"},
    {119, "%k63 - Installation ..."},
    {120, "Zielverzeichnis w\xe4hlen"},
    {121, "Verwendungszweck"},
    {122, "Programm mit zugeh\xf6rigen Daten auf\ndie Festplatte schreiben: ca. %k10\n\nEin Unterverzeichnis %k1 wird\nautomatisch angelegt.\n\n\nW\xe4hlen Sie ein Zielverzeichnis oder\nklicken Sie auf WEITER."},
    {123, "Durchsuchen"},
    {124, "Freier Speicher: %LD Bytes"},
    {125, "Gew\xe4hltes Ziel: %#s"},
    {126, "Bitte w\xe4hlen Sie eine gr\xf6\xdf" "ere Festplatte"},
    {127, "Laufwerk nicht erkannt"},
    {128, "Das Ziellaufwerk wurde nicht gefunden oder ist\nkeine interne Festplatte."},
    {129, "Bitte w\xe4hlen Sie eine Festplatte"},
    {130, "Das Ziel muss ein Verzeichnis sein!"},
    {131, "Der Laufwerksbuchstabe fehlt"},
    {132, "Unzul\xe4ssiger Vorgang."},
    {133, "Wenden Sie sich bei Bedarf an den Support\n"},
    {134, "Weiter >>"},
    {135, "<< Zur\xfc" "ck"},
    {136, "Produkt"},
    {137, "Copyright"},
    {138, "Lizenzvertrag"},
    {139, "Ich nehme die Bedingungen dieses Lizenzvertrags an"},
    {140, "noch %0.1f Minuten"},
    {141, "noch %.0f Sekunden"},
    {142, "   (insgesamt: %0.1f Minuten)"},
    {143, "Damit wir Ihnen schnell helfen k\xf6nnen, k\xf6nnen Sie dem Hersteller\njetzt eine E-Mail senden. Wenn Sie Dateien (Protokoll usw.) anh\xe4ngen,\nl\xe4sst sich das Problem schneller untersuchen und eine L\xf6sung\nrascher finden.\n\nKlicken Sie auf 'OK', wenn Sie jetzt eine E-Mail senden m\xf6" "chten."},
    {144, "Fehler beim Erstellen der E-Mail.\n\nEs wurde kein E-Mail-Konto gefunden."},
    {145, "%k63 starten"},
    {146, "Neueste Version aus dem Internet ..."},
    {149, "Einige zu ersetzende Dateien sind schreibgesch\xfctzt.\nDas Setup hebt den Schreibschutz dieser Dateien auf\nund ersetzt sie."},
    {158, "Empfohlene Video-Codecs"},
    {159, "Codecs installieren"},
    {160, "Jetzt nicht"},
    {161, "Manche Videodateien lassen sich nur mit einem zus\xe4tzlichen Codec-Paket lesen."},
    {162, "Das Codec-Paket geh\xf6rt nicht zu diesem Produkt; es wird eigenst\xe4ndig installiert."},
    {163, "Sie k\xf6nnen es jetzt installieren oder sp\xe4ter von der Website seines Herausgebers."},
    {150, "Der Pfad ist zu lang f\xfcr die Dateien des Programms.\nBitte w\xe4hlen Sie einen k\xfcrzeren Pfad."},
};

// German umlauts often stand before c, e or f, which are hex digits, so the literal is closed
// after the escape: "zur\xfc" "ckbleiben" and "n\xe4" "chsten". In "f\xfcr" the r ends the escape
// by itself and the word stays whole. The compiler turns the escapes into bytes before it joins
// the pieces, so the split leaves no trace in the text. Texts 178 and 189 quote the same place,
// 'EINSTELLUNGEN / SOFTWARE', once for adding the entry and once for removing it, and should go on
// naming it alike.
const SetupText kJobRows[] = {
    {165, "Beenden"},
    {166, "Fehler. Keine Installation gefunden."},
    {167, "Die Software kann erst nach einer vollst\xe4ndigen\nInstallation aktualisiert werden.\n\nBitte installieren Sie zuerst %k1 [%k4].\nSie k\xf6nnen es kostenlos herunterladen unter\n%k71"},
    {168, "Plug-ins w\xe4hlen"},
    {169, "Manche Schnittprogramme erlauben es, andere Programme wie Mirelanta\ndirekt einzubinden, damit die Bearbeitung leichter wird. Die folgenden\nplug-in-f\xe4higen Schnittprogramme wurden auf Ihrem System gefunden. Ein\nMirelanta-Plug-in wird installiert, wenn Sie das K\xe4stchen ankreuzen."},
    {170, "%k1 Programm kopieren nach"},
    {171, "%k1 Software-Verzeichnis kopieren nach"},
    {172, "Cliparts kopieren nach"},
    {173, "Konfiguration vorbereiten"},
    {174, "Ressourcen kopieren nach"},
    {175, "Beispiele, Workshops ... kopieren nach"},
    {176, "%k1 Deinstallation vorbereiten"},
    {177, "Registry-Eintr\xe4ge f\xfcr die Anwendung anlegen"},
    {178, "In 'EINSTELLUNGEN / SOFTWARE' eintragen"},
    {179, "Zum Startmen\xfc hinzuf\xfcgen:\n\t%k25"},
    {180, "Desktop-Symbol anlegen:\n\t%k46"},
    {181, "%k1 l\xf6schen\n\t%k19"},
    {182, "Der Registry-Eintrag zum Auffinden von %k1 fehlt. Einige Daten k\xf6nnen auf Ihrem System zur\xfc" "ckbleiben. Das beeintr\xe4" "chtigt Ihr System jedoch nicht."},
    {183, "Komponenten wie Plug-ins l\xf6schen\n\t"},
    {184, "Verzeichnis-Komponenten in USER l\xf6schen\n\t"},
    {185, "Schl\xfcssel-Komponenten in USER l\xf6schen\n\t"},
    {186, "Verzeichnis-Komponenten in MACHINE l\xf6schen\n\t"},
    {187, "Schl\xfcssel-Komponenten in MACHINE l\xf6schen\n\t"},
    {188, "Registry-Eintr\xe4ge der Anwendung l\xf6schen"},
    {189, "Aus 'EINSTELLUNGEN / SOFTWARE' entfernen"},
    {190, "Plug-in f\xfcr Premiere %s"},
    {191, "Premiere-Plug-in %k1 kopieren nach"},
    {192, "Verzeichnis in Premiere anlegen"},
    {193, "Registry f\xfcr das Premiere-Plug-in vorbereiten"},
    {194, "Plug-in f\xfcr MediaStudio %s"},
    {195, "MediaStudio-Plug-in %k1 kopieren nach"},
    {196, "Plug-in f\xfcr VideoStudio %s"},
    {197, "VideoStudio-Plug-in %k1 kopieren nach"},
    {198, "Plug-in f\xfcr %s"},
    {199, "Canopus-Plug-in %k1 kopieren nach"},
    {200, "Verzeichnis in Rex anlegen"},
    {201, "Registry f\xfcr das Rex-Plug-in vorbereiten"},
    {202, "fertig, beenden"},
    {203, "Die Erweiterung %k63 braucht eine\nvollst\xe4ndige %k1-Installation.\n\nBitte installieren Sie zuerst %k1 [%k4].\nSie k\xf6nnen es kostenlos herunterladen unter\n%k71"},
    {204, "Registry-Komponenten entfernen"},
    {205, "Als DirectX-Media-Komponente anmelden.\n(Sony Vegas)"},
    {206, "Komponenten registrieren"},
    {207, "Plug-in f\xfcr Pinnacle Edition %s"},
    {208, "Pinnacle-Edition-Plug-in %k1 kopieren nach"},
    {209, "Plug-in f\xfcr Pinnacle Studio %s"},
    {210, "Pinnacle-Studio-Plug-in %k1 kopieren nach"},
    {211, "Plug-in f\xfcr Edius %s"},
    {212, "Edius-Plug-in %k1 kopieren nach"},
    {213, "%k5 konnte nicht vollst\xe4ndig entfernt werden: einige Dateien sind in Benutzung.\nSie werden beim n\xe4" "chsten Neustart von Windows entfernt.\nBis dahin bleibt %k63 in der Liste der installierten Programme."},
    {214, "%k5 konnte nicht vollst\xe4ndig entfernt werden.\nDas Setup-Protokoll nennt die verbliebenen Dateien."},
    {220, "Auf diesem Computer l\xe4uft bereits ein anderes Setup von %k63.\nBitte warten Sie, bis es beendet ist, und starten Sie dieses Setup dann erneut.\nDieses Setup hat nichts ver\xe4ndert."},
};

}  // namespace

// Gives the German counterpart of FrenchTexts, built the same way: one object with the wizard and
// the job table, set up on the first call. The ids are what ties the languages together, so a text
// keeps its number in each file. A new text needs a row under the same id here, in the French rows
// and in the English ones, with the same printf-style marks in the same order. In 107, for
// example, German moves the verb behind the path, yet %#s, %s, %d and %s still follow each other
// as in English.
const LanguageTexts& GermanTexts() {
  // One code page goes with each table, and the codec rows 158 to 163 are read with that of the
  // wizard rows. That is why they may hold umlauts as Windows-1252 escapes, such as "geh\xf6rt" in
  // 162, which the English codec table could not carry reliably under the system's code page.
  // std::size counts rows and not literals: the licence text is spread over 26 source lines but
  // adds just one to the 85 wizard rows. A comma lost between two rows is a syntax error, as the
  // rows are braced.
  static const LanguageTexts texts{{kWizardRows, std::size(kWizardRows), kCodePage1252},
                                   {kJobRows, std::size(kJobRows), kCodePage1252}};
  // Returning a reference to the static avoids copying and keeps the tables reachable after the
  // call. The object is const, so no caller can alter the texts another one sees.
  return texts;
}

}  // namespace setup_ns
