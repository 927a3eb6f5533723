// The Dutch texts of the setup: its wizard texts (with the codec texts it
// replaces) and its job texts. Windows-1252 source: letters beyond ASCII are
// written as escapes of their Windows-1252 bytes.
#include <iterator>

#include "texts/language_tables.h"

namespace setup_ns {
namespace {

// Each row pairs a text id with its text. The ids have gaps and are not fully sorted: 150 stands
// last, after 163, so a search that relies on ascending ids would miss rows. A hex escape takes in
// every hex digit after it, so the letter that follows matters: "kopi\xebren" gives the byte EB
// and then "ren", because r is no hex digit. Before a digit or a letter from a to f, the literal
// must be split in two. Row 8 is one text of joined literals; a comma between the pieces would
// break the row, and its line breaks come from \n alone.
const SetupText kWizardRows[] = {
    {2, "Installatie van %k63 - een product van Korval "},
    {3, "Welkom bij de installatie"},
    {7, "Een product van Korval.\n\nDit programma installeert \"%k63\" op uw computer.\nKlik op VOLGENDE om de installatie te starten. Als u \"%k63\"\nnu niet wilt installeren, klikt u op ANNULEREN."},
    {8, "MIRELANTA LICENTIEOVEREENKOMST VOOR EINDGEBRUIKERS\n\n"
        "Lees deze overeenkomst zorgvuldig voordat u de software installeert. Door de software te "
        "installeren, te kopi\xebren of te gebruiken gaat u akkoord met de voorwaarden ervan. Als u niet "
        "akkoord gaat, installeer de software dan niet en klik op ANNULEREN.\n\n"
        "1. Verlening van de licentie. Korval verleent u het niet-exclusieve, niet-overdraagbare recht "
        "om \xe9\xe9n kopie van de software op \xe9\xe9n computer voor uw eigen doeleinden te installeren en te "
        "gebruiken.\n\n"
        "2. Eigendom. De software, de documentatie en elke kopie daarvan blijven eigendom van Korval en "
        "zijn licentiegevers en worden beschermd door het auteursrecht en internationale verdragen.\n\n"
        "3. Beperkingen. U mag de software niet verhuren, uitlenen, verkopen of in sublicentie geven, en "
        "u mag haar niet terugontwikkelen, decompileren of disassembleren, behalve waar de wet dat "
        "uitdrukkelijk toestaat.\n\n"
        "4. Plug-ins. Het installatieprogramma kan plug-ins plaatsen in videobewerkingsprogramma's die "
        "het op deze computer vindt. Die programma's zijn producten van andere bedrijven en vallen onder "
        "hun eigen licentievoorwaarden.\n\n"
        "5. Geen garantie. De software wordt geleverd zoals zij is. Korval garandeert niet dat zij vrij "
        "is van fouten of aan uw eisen voldoet.\n\n"
        "6. Beperking van aansprakelijkheid. Voor zover de wet dat toestaat, is Korval niet "
        "aansprakelijk voor verlies van gegevens, winst of zaken, noch voor indirecte schade die "
        "voortvloeit uit het gebruik van de software.\n\n"
        "7. Be\xebindiging. Deze licentie eindigt zodra u een van de voorwaarden schendt. U moet dan elke "
        "kopie van de software van uw computers verwijderen.\n\n"
        "8. Toepasselijk recht. Op deze overeenkomst is het recht van toepassing van het land waar "
        "Korval is gevestigd.\n\n"
        "Klik op de knop hieronder om de voorwaarden van deze overeenkomst te aanvaarden."},
    {15, "%k63 verwijderen"},
    {16, "Een product van Korval.\n\nDit programma verwijdert %k63 van uw computer.\nKlik op VOLGENDE om het verwijderen te starten.\nAls u %k63 nu niet wilt verwijderen,\nklikt u op ANNULEREN."},
    {17, "%k63 verwijderen - een product van Korval "},
    {20, "De installatie van %k63 is voltooid."},
    {21, "De installatie van %k63 is voltooid.\n\nWij wensen u veel succes met %k63!\n\nUw Korval-team!"},
    {22, "Het verwijderen van %k63 is voltooid."},
    {23, "%k5 is van uw systeem verwijderd.\n\n\nU kunt %k63 of andere producten van\nKorval op elk moment opnieuw installeren."},
    {25, "%k63 %k4 starten"},
    {27, "Een update voor %k63 installeren - een product van Korval "},
    {28, "%k63 Update installeren"},
    {29, "Een product van Korval.\n\nDit programma voegt onderdelen van %k63 toe\nof werkt ze bij op uw computer.\nKlik op VOLGENDE om de update te starten.\nU kunt op ANNULEREN klikken als u %k63\nnu niet wilt wijzigen."},
    {30, "De update van %k63 is voltooid"},
    {31, "%k63 is nu ge\xefnstalleerd en bijgewerkt.\n\nWij wensen u veel succes met %k63!\n\nUw Korval-team!"},
    {35, "Bent u klaar om te installeren?"},
    {36, "Installatieconfiguratie:"},
    {37, "Installeren"},
    {38, "Bent u klaar om te verwijderen?"},
    {39, "De volgende stappen worden uitgevoerd:"},
    {40, "Verwijderen starten"},
    {41, "Bent u klaar om te installeren?"},
    {42, "De volgende stappen worden uitgevoerd:"},
    {43, "Update starten"},
    {45, "%k63 - Homepage openen\n\n%k44"},
    {56, "\n\nGeachte heer/mevrouw,\n...\n\n\n\n<< Vul in: telefoonnummer en adres van de afzender >>"},
    {67, "De installatie van %k63 is voltooid.\nOm het programma te leren kennen, raden wij u aan\nde tutorial door te werken.\nVoor de uitleg van afzonderlijke begrippen\ngebruikt u de ingebouwde help van het programma.\n\nWij wensen u veel succes met Dostrava!\n\nUw Korval-team!"},
    {72, "Stuur ons bij problemen een e-mail..."},
    {93, "%k63 %k4 - Handleiding"},
    {101, "%s\n%s\n naar \n%s\n\n%d bestanden klaar"},
    {102, "%s\n%s\n naar \n%s\n\n%d van %d bestanden klaar"},
    {103, "Totale grootte berekenen ..."},
    {104, "Kopi\xebren ..."},
    {105, "Bij het verwerken van\n\n %#s \n\nis de volgende fout opgetreden:\n\n+++ %s (%d) +++\n%s"},
    {106, "\n\nNegeren en doorgaan?"},
    {107, "Kan de map niet aanmaken\n\n %#s \n\n+++ %s (%d) +++\n%s"},
    {108, "Bewerking be\xebindigd met %d fouten.\nDaardoor kunnen in de volgende stappen\nfouten of problemen optreden."},
    {109, "De toegang tot het bestand is geweigerd.\nZorg er voor het starten voor dat u\nprogramma's kunt en mag installeren."},
    {110, "Dit bestand is tegen schrijven beveiligd. Hef de beveiliging\nalleen op als u zich volledig bewust bent\nvan de mogelijke gevolgen."},
    {111, "Het bestand is al in gebruik.\nSluit alle programma's waarop deze installatie\nbetrekking heeft voordat u doorgaat."},
    {112, "OK"},
    {113, "Annuleren"},
    {114, "Map verwijderen\n%s"},
    {115, "Bestand verwijderen\n%s"},
    {116, "Registermap verwijderen\n%s"},
    {117, "Registersleutel verwijderen\n%s"},
    {118, "Installatie afbreken?"},
    {119, "%k63 - Installatie ..."},
    {120, "Doelmap kiezen"},
    {121, "Doel"},
    {122, "Programma met bijbehorende gegevens\nnaar de harde schijf schrijven: ca. %k10\n\nEen submap %k1 wordt\nautomatisch aangemaakt.\n\n\nKies een doelmap of\nklik op VOLGENDE om door te gaan."},
    {123, "Bladeren"},
    {124, "Beschikbare ruimte: %LD bytes"},
    {125, "Gekozen doel: %#s"},
    {126, "Kies een grotere harde schijf"},
    {127, "Station niet herkend"},
    {128, "Het doelstation is niet gevonden of is\ngeen interne harde schijf."},
    {129, "Kies een harde schijf"},
    {130, "Het doel moet een map zijn!"},
    {131, "De stationsletter ontbreekt"},
    {132, "Ongeldige bewerking."},
    {133, "Neem zo nodig contact op met de ondersteuning\n"},
    {134, "Volgende >>"},
    {135, "<< Vorige"},
    {136, "Product"},
    {137, "Copyright"},
    {138, "Licentieovereenkomst"},
    {139, "Ik aanvaard de voorwaarden van deze licentieovereenkomst"},
    {140, "nog %0.1f minuten"},
    {141, "nog %.0f seconden"},
    {142, "   (totaal: %0.1f minuten)"},
    {143, "Voor een snel antwoord op uw problemen kunt u nu een e-mail\naan de fabrikant sturen. Als u bestanden (protocol enz.) bij uw\ne-mail voegt, gaat het onderzoek sneller en kan er snel een\noplossing worden gevonden.\n\nKlik op 'OK' als u nu een e-mail wilt sturen."},
    {144, "Fout bij het maken van de e-mail.\n\nEr is geen e-mailaccount gevonden."},
    {145, "%k63 starten"},
    {146, "Nieuwste versie van internet ..."},
    {149, "Sommige te vervangen bestanden zijn tegen schrijven beveiligd.\nHet installatieprogramma heft de beveiliging van deze bestanden op\nen vervangt ze."},
    {158, "Aanbevolen videocodecs"},
    {162, "Het codecpakket hoort niet bij dit product; het wordt apart ge\xefnstalleerd."},
    {163, "U kunt het nu installeren, of later vanaf de website van de uitgever."},
    {150, "Het pad is te lang voor de bestanden van het programma.\nKies een korter pad."},
};

// These ids run from 165 to 220, above the highest wizard id, 163, so no id stands in both tables.
// No row here or above mixes a %k reference with a printf-style field, and %k is no standard
// printf conversion, so a %k row must not reach a C library format call unexpanded. A translation
// has to keep the number, order and type of the fields: 190 has one %s, while wizard row 102 has
// three %s and then two %d. Rows 183 to 187 end in a line break and a tab, so text put after them
// starts on an indented line; trimming them would lose that.
const SetupText kJobRows[] = {
    {165, "Afsluiten"},
    {166, "Fout. Geen installatie gevonden."},
    {167, "De software kan pas na een volledige\ninstallatie worden bijgewerkt.\n\nInstalleer eerst %k1 [%k4].\nU kunt het gratis downloaden via\n%k71"},
    {168, "Plug-ins kiezen"},
    {169, "Met sommige bewerkingsprogramma's kunnen andere programma's zoals Mirelanta\nrechtstreeks worden ge\xefntegreerd, zodat bewerken eenvoudiger wordt. De volgende\nbewerkingsprogramma's met plug-in-ondersteuning zijn op uw systeem gevonden.\nEen Mirelanta-plug-in wordt ge\xefnstalleerd als u het vakje aanvinkt."},
    {170, "%k1 Programma kopi\xebren naar"},
    {171, "%k1 Softwarelocatie kopi\xebren naar"},
    {172, "Clipart kopi\xebren naar"},
    {173, "Configuratie voorbereiden"},
    {174, "Bronnen kopi\xebren naar"},
    {175, "Voorbeelden, workshops ... kopi\xebren naar"},
    {176, "%k1 Verwijderen voorbereiden"},
    {177, "Registervermeldingen voor de toepassing aanmaken"},
    {178, "Registreren in 'INSTELLINGEN / SOFTWARE'"},
    {179, "Aan het startmenu toevoegen:\n\t%k25"},
    {180, "Bureaubladpictogram aanmaken:\n\t%k46"},
    {181, "%k1 verwijderen\n\t%k19"},
    {182, "De registervermelding om %k1 te vinden bestaat niet. Er kunnen gegevens op uw systeem achterblijven. Dit heeft echter geen nadelige gevolgen voor uw systeem."},
    {183, "Onderdelen zoals plug-ins verwijderen\n\t"},
    {184, "Maponderdelen in USER verwijderen\n\t"},
    {185, "Sleutelonderdelen in USER verwijderen\n\t"},
    {186, "Maponderdelen in MACHINE verwijderen\n\t"},
    {187, "Sleutelonderdelen in MACHINE verwijderen\n\t"},
    {188, "Registervermeldingen van de toepassing verwijderen"},
    {189, "Verwijderen uit 'INSTELLINGEN / SOFTWARE'"},
    {190, "Plug-in voor Premiere %s"},
    {191, "Premiere-plug-in %k1 kopi\xebren naar"},
    {192, "Map aanmaken in Premiere"},
    {193, "Register voorbereiden voor de Premiere-plug-in"},
    {194, "Plug-in voor MediaStudio %s"},
    {195, "MediaStudio-plug-in %k1 kopi\xebren naar"},
    {196, "Plug-in voor VideoStudio %s"},
    {197, "VideoStudio-plug-in %k1 kopi\xebren naar"},
    {198, "Plug-in voor %s"},
    {199, "Canopus-plug-in %k1 kopi\xebren naar"},
    {200, "Map aanmaken in Rex"},
    {201, "Register voorbereiden voor de Rex-plug-in"},
    {202, "klaar, afsluiten"},
    {203, "De uitbreiding %k63 vereist een\nvolledige %k1-installatie.\n\nInstalleer eerst %k1 [%k4].\nU kunt het gratis downloaden via\n%k71"},
    {204, "Registeronderdelen verwijderen"},
    {205, "Aanmelden als DirectX Media-onderdeel.\n(Sony Vegas)"},
    {206, "Onderdelen registreren"},
    {207, "Plug-in voor Pinnacle Edition %s"},
    {208, "Pinnacle-Edition-plug-in %k1 kopi\xebren naar"},
    {209, "Plug-in voor Pinnacle Studio %s"},
    {210, "Pinnacle-Studio-plug-in %k1 kopi\xebren naar"},
    {211, "Plug-in voor Edius %s"},
    {212, "Edius-plug-in %k1 kopi\xebren naar"},
    {213, "%k5 kon niet volledig worden verwijderd: sommige bestanden zijn in gebruik.\nZe worden verwijderd bij de volgende herstart van Windows.\nTot dan blijft %k63 in de lijst met ge\xefnstalleerde programma's."},
    {214, "%k5 kon niet volledig worden verwijderd.\nHet installatieprotocol noemt de bestanden die blijven."},
    {220, "Er wordt al een andere installatie van %k63 uitgevoerd op deze computer.\nWacht tot deze is voltooid en start deze installatie daarna opnieuw.\nDeze installatie heeft niets gewijzigd."},
};

}  // namespace

const LanguageTexts& DutchTexts() {
  // Built on the first call and kept until the program ends; C++ makes this initialisation safe
  // when several threads call at once. The braces follow the field order of LanguageTexts, wizard
  // before jobs. Both fields have the same type, so swapping them would still compile, and id 165
  // would then be sought among the wizard rows. std::size counts the rows at compile time, so a
  // row added above needs no change here. The code page must match the escapes: EB is e with
  // diaeresis in Windows-1252, but EB followed by "r" is not valid UTF-8. A table rewritten in
  // another encoding needs its own code page value here.
  static const LanguageTexts texts{{kWizardRows, std::size(kWizardRows), kCodePage1252},
                                   {kJobRows, std::size(kJobRows), kCodePage1252}};
  // The reference stays valid after the return because the object is static; with a plain local it
  // would dangle. Every call gives the same object, so a caller may hold on to the reference and
  // must not delete it. Being const, it lets callers read the tables but not swap in other rows,
  // which matters because all of them share this one object.
  return texts;
}

}  // namespace setup_ns
