// The French texts of the setup: its wizard texts (with the codec texts it
// replaces) and its job texts. Windows-1252 source: letters beyond ASCII are
// written as escapes of their Windows-1252 bytes.
#include <iterator>

#include "texts/language_tables.h"

namespace setup_ns {
namespace {

// A hex escape in C++ takes in every hex digit that follows it, so a literal is closed and
// reopened when the next letter is one of a to f. "termin\xe9" "e." gives the byte E9 and then an
// e, whereas "\xe9e" would be read as one number too large for a char. Before other letters no
// split is needed: "\xcates" is CA followed by "tes", as t is no hex digit. The rows are found by
// id and not by position: 150 stands last, after 163. Of the codec texts, 158 to 163 have a row
// here and 164 has none.
const SetupText kWizardRows[] = {
    {2, "Installation de %k63 - un produit Korval "},
    {3, "Bienvenue dans l'installation"},
    {7, "Un produit Korval.\n\nCe programme va installer \"%k63\" sur votre ordinateur.\nCliquez sur SUIVANT pour lancer l'installation. Si vous ne voulez pas\ninstaller \"%k63\" maintenant, cliquez sur ANNULER."},
    {8, "CONTRAT DE LICENCE UTILISATEUR FINAL DE MIRELANTA\n\n"
        "Veuillez lire attentivement ce contrat avant d'installer le logiciel. En installant, en copiant "
        "ou en utilisant le logiciel, vous acceptez d'\xeatre li\xe9 par ses conditions. Si vous ne les "
        "acceptez pas, n'installez pas le logiciel et cliquez sur ANNULER.\n\n"
        "1. Concession de licence. Korval vous accorde le droit non exclusif et non transf\xe9rable "
        "d'installer et d'utiliser une copie du logiciel sur un ordinateur pour vos propres besoins.\n\n"
        "2. Propri\xe9t\xe9. Le logiciel, sa documentation et toutes leurs copies restent la propri\xe9t\xe9 de "
        "Korval et de ses conc\xe9" "dants et sont prot\xe9g\xe9s par le droit d'auteur et les trait\xe9s "
        "internationaux.\n\n"
        "3. Restrictions. Vous ne pouvez ni louer, ni pr\xeater, ni vendre, ni sous-licencier le logiciel, "
        "et vous ne pouvez pas le d\xe9sosser, le d\xe9" "compiler ou le d\xe9sassembler, sauf si la loi l'autorise "
        "express\xe9ment.\n\n"
        "4. Plug-ins. Le programme d'installation peut placer des plug-ins dans les logiciels de montage "
        "vid\xe9o qu'il trouve sur cet ordinateur. Ces logiciels sont des produits d'autres soci\xe9t\xe9s et "
        "sont soumis \xe0 leurs propres conditions de licence.\n\n"
        "5. Absence de garantie. Le logiciel est fourni en l'\xe9tat. Korval ne garantit pas qu'il soit "
        "exempt d'erreurs ni qu'il r\xe9ponde \xe0 vos besoins.\n\n"
        "6. Limitation de responsabilit\xe9. Dans la mesure o\xf9 la loi le permet, Korval n'est pas "
        "responsable des pertes de donn\xe9" "es, de b\xe9n\xe9" "fices ou d'activit\xe9, ni des dommages indirects "
        "r\xe9sultant de l'utilisation du logiciel.\n\n"
        "7. R\xe9siliation. Cette licence prend fin d\xe8s que vous enfreignez l'une de ses conditions. Vous "
        "devez alors supprimer toutes les copies du logiciel de vos ordinateurs.\n\n"
        "8. Droit applicable. Ce contrat est r\xe9gi par le droit du pays o\xf9 Korval a son si\xe8ge.\n\n"
        "Cliquez sur le bouton ci-dessous pour accepter les conditions de ce contrat."},
    {15, "Supprimer %k63"},
    {16, "Un produit Korval.\n\nCe programme va supprimer %k63 de votre ordinateur.\nCliquez sur SUIVANT pour lancer la d\xe9sinstallation.\nSi vous ne voulez pas supprimer %k63\nmaintenant, cliquez sur ANNULER."},
    {17, "D\xe9sinstallation de %k63 - un produit Korval "},
    {20, "Installation de %k63 termin\xe9" "e."},
    {21, "Installation de %k63 termin\xe9" "e.\n\nNous vous souhaitons beaucoup de succ\xe8s avec %k63 !\n\nVotre \xe9quipe Korval !"},
    {22, "D\xe9sinstallation de %k63 termin\xe9" "e."},
    {23, "%k5 a \xe9t\xe9 supprim\xe9 de votre syst\xe8me.\n\n\nVous pouvez r\xe9installer %k63 ou tout autre\nproduit Korval \xe0 tout moment."},
    {25, "D\xe9marrer %k63 %k4"},
    {27, "Installer une mise \xe0 jour de %k63 - un produit Korval "},
    {28, "%k63 Installer la mise \xe0 jour"},
    {29, "Un produit Korval.\n\nCe programme va ajouter ou mettre \xe0 jour des parties de %k63\nsur votre ordinateur.\nCliquez sur SUIVANT pour lancer la mise \xe0 jour.\nCliquez sur ANNULER si vous ne voulez rien modifier dans\n%k63 pour le moment."},
    {30, "Mise \xe0 jour de %k63 termin\xe9" "e"},
    {31, "%k63 est maintenant install\xe9 et \xe0 jour.\n\nNous vous souhaitons beaucoup de succ\xe8s avec %k63 !\n\nVotre \xe9quipe Korval !"},
    {35, "\xcates-vous pr\xeat pour l'installation ?"},
    {36, "Configuration de l'installation :"},
    {37, "Installer"},
    {38, "\xcates-vous pr\xeat pour la d\xe9sinstallation ?"},
    {39, "Les \xe9tapes suivantes vont \xeatre ex\xe9" "cut\xe9" "es :"},
    {40, "Lancer la d\xe9sinstallation"},
    {41, "\xcates-vous pr\xeat pour l'installation ?"},
    {42, "Les \xe9tapes suivantes vont \xeatre ex\xe9" "cut\xe9" "es :"},
    {43, "Lancer la mise \xe0 jour"},
    {45, "%k63 - Ouvrir la page d'accueil\n\n%k44"},
    {56, "\n\nMadame, Monsieur,\n...\n\n\n\n<< Veuillez indiquer : num\xe9ro de t\xe9l\xe9phone et adresse de l'exp\xe9" "diteur >>"},
    {67, "Installation de %k63 termin\xe9" "e.\nPour vous familiariser avec le programme, nous vous conseillons\nde suivre le tutoriel.\nPour trouver la d\xe9" "finition d'un terme,\nutilisez l'aide int\xe9gr\xe9" "e au programme.\n\nNous vous souhaitons beaucoup de succ\xe8s avec Dostrava !\n\nVotre \xe9quipe Korval !"},
    {72, "En cas de probl\xe8me, envoyez-nous un e-mail..."},
    {93, "%k63 %k4 - Manuel"},
    {101, "%s\n%s\n vers \n%s\n\n%d fichiers termin\xe9s"},
    {102, "%s\n%s\n vers \n%s\n\n%d fichiers sur %d termin\xe9s"},
    {103, "Calcul de la taille totale ..."},
    {104, "Copie ..."},
    {105, "Lors du traitement de\n\n %#s \n\nl'erreur suivante s'est produite :\n\n+++ %s (%d) +++\n%s"},
    {106, "\n\nIgnorer et continuer ?"},
    {107, "Impossible de cr\xe9" "er le dossier\n\n %#s \n\n+++ %s (%d) +++\n%s"},
    {108, "Op\xe9ration termin\xe9" "e avec %d erreurs.\nCette situation peut entra\xeener des erreurs ou des probl\xe8mes\nlors des \xe9tapes suivantes."},
    {109, "L'acc\xe8s au fichier a \xe9t\xe9 refus\xe9.\nAvant de commencer, v\xe9rifiez que vous\npouvez et avez le droit d'installer des programmes."},
    {110, "Ce fichier est prot\xe9g\xe9 en \xe9" "criture. Ne supprimez la protection\nque si vous \xeates pleinement conscient\ndes cons\xe9quences possibles."},
    {111, "Le fichier est d\xe9j\xe0 utilis\xe9.\nVeuillez fermer tous les programmes concern\xe9s par\ncette installation avant de continuer."},
    {112, "OK"},
    {113, "Annuler"},
    {114, "Supprimer le dossier\n%s"},
    {115, "Supprimer le fichier\n%s"},
    {116, "Supprimer le dossier du registre\n%s"},
    {117, "Supprimer la cl\xe9 du registre\n%s"},
    {118, "Interrompre l'installation ?"},
    {119, "%k63 - Installation ..."},
    {120, "Choisir le dossier de destination"},
    {121, "Utilisation pr\xe9vue"},
    {122, "\xc9" "crire le programme et ses donn\xe9" "es\nsur le disque dur : environ %k10\n\nUn sous-dossier %k1 sera\ncr\xe9\xe9 automatiquement.\n\n\nChoisissez le dossier de destination ou\ncliquez sur SUIVANT pour continuer."},
    {123, "Parcourir"},
    {124, "Espace disponible : %LD octets"},
    {125, "Destination choisie : %#s"},
    {126, "Veuillez choisir un disque dur plus grand"},
    {127, "Lecteur non reconnu"},
    {128, "Le lecteur de destination est introuvable ou n'est pas\nun disque dur interne."},
    {129, "Veuillez choisir un disque dur"},
    {130, "La destination doit \xeatre un dossier !"},
    {131, "La lettre de lecteur manque"},
    {132, "Op\xe9ration non autoris\xe9" "e."},
    {133, "Si n\xe9" "cessaire, veuillez contacter le support\n"},
    {134, "Suivant >>"},
    {135, "<< Pr\xe9" "c\xe9" "dent"},
    {136, "Produit"},
    {137, "Copyright"},
    {138, "Contrat de licence"},
    {139, "J'accepte les conditions de ce contrat de licence"},
    {140, "encore %0.1f minutes"},
    {141, "encore %.0f secondes"},
    {142, "   (total : %0.1f minutes)"},
    {143, "Pour obtenir une r\xe9ponse rapide \xe0 vos probl\xe8mes, vous pouvez envoyer\nun e-mail au fabricant maintenant. Si vous joignez des fichiers (protocole, etc.)\n\xe0 votre e-mail, l'analyse sera plus courte et une solution pourra\n\xeatre trouv\xe9" "e rapidement.\n\nCliquez sur 'OK' si vous voulez envoyer un e-mail maintenant."},
    {144, "Erreur lors de la cr\xe9" "ation de l'e-mail.\n\nAucun compte de messagerie n'a \xe9t\xe9 trouv\xe9."},
    {145, "Lancer %k63"},
    {146, "Derni\xe8re version sur Internet ..."},
    {149, "Certains fichiers \xe0 remplacer sont prot\xe9g\xe9s en \xe9" "criture.\nLe programme d'installation retire leur protection\net les remplace."},
    {158, "Codecs vid\xe9o recommand\xe9s"},
    {159, "Installer les codecs"},
    {160, "Pas maintenant"},
    {161, "Certains fichiers vid\xe9o ne peuvent \xeatre lus qu'avec un pack de codecs suppl\xe9mentaire."},
    {162, "Le pack de codecs ne fait pas partie de ce produit ; il s'installe s\xe9par\xe9ment."},
    {163, "Vous pouvez l'installer maintenant, ou plus tard depuis le site web de son \xe9" "diteur."},
    {150, "Le chemin est trop long pour les fichiers du programme.\nVeuillez choisir un chemin plus court."},
};

// The printf-style marks take their values by position, so a translation must keep their kind and
// order and may only move the words around them. In wizard text 102 the first %d is the files done
// and the second the total: 3 and 12 give "3 fichiers sur 12". Numbered variables such as %k1 name
// their value and may move freely, as in 191, where %k1 stands before "vers". The rule for hex
// escapes holds here too: "t\xe9l\xe9" "charger" is split before the c, while "compl\xe8te" needs
// no split because t ends the escape.
const SetupText kJobRows[] = {
    {165, "Quitter"},
    {166, "Erreur. Aucune installation trouv\xe9" "e."},
    {167, "Le logiciel ne peut \xeatre mis \xe0 jour qu'apr\xe8s\nune installation compl\xe8te.\n\nVeuillez d'abord installer %k1 [%k4].\nVous pouvez le t\xe9l\xe9" "charger gratuitement sur\n%k71"},
    {168, "Choisir les plug-ins"},
    {169, "Certains logiciels de montage permettent d'int\xe9grer directement d'autres\nprogrammes comme Mirelanta pour faciliter le travail. Les logiciels de montage\nsuivants, compatibles avec les plug-ins, ont \xe9t\xe9 d\xe9tect\xe9s sur votre syst\xe8me.\nCochez la case pour installer un plug-in Mirelanta."},
    {170, "%k1 Copier le programme vers"},
    {171, "%k1 Copier l'emplacement du logiciel vers"},
    {172, "Copier les cliparts vers"},
    {173, "Pr\xe9parer la configuration"},
    {174, "Copier les ressources vers"},
    {175, "Copier les exemples, ateliers ... vers"},
    {176, "%k1 Pr\xe9parer la d\xe9sinstallation"},
    {177, "Cr\xe9" "er les entr\xe9" "es de registre de l'application"},
    {178, "Inscrire dans 'PARAM\xc8TRES / LOGICIELS'"},
    {179, "Ajouter au menu D\xe9marrer :\n\t%k25"},
    {180, "Cr\xe9" "er l'ic\xf4ne du bureau :\n\t%k46"},
    {181, "Supprimer %k1\n\t%k19"},
    {182, "L'entr\xe9" "e de registre permettant de trouver %k1 n'existe pas. Certaines donn\xe9" "es peuvent rester sur votre syst\xe8me. Cela ne nuira cependant pas \xe0 votre syst\xe8me."},
    {183, "Supprimer les composants tels que les plug-ins\n\t"},
    {184, "Supprimer les composants de dossier dans USER\n\t"},
    {185, "Supprimer les composants de cl\xe9 dans USER\n\t"},
    {186, "Supprimer les composants de dossier dans MACHINE\n\t"},
    {187, "Supprimer les composants de cl\xe9 dans MACHINE\n\t"},
    {188, "Supprimer les entr\xe9" "es de registre de l'application"},
    {189, "Retirer de 'PARAM\xc8TRES / LOGICIELS'"},
    {190, "Plug-in pour Premiere %s"},
    {191, "Copier le plug-in Premiere %k1 vers"},
    {192, "Cr\xe9" "er un dossier dans Premiere"},
    {193, "Pr\xe9parer le registre pour le plug-in Premiere"},
    {194, "Plug-in pour MediaStudio %s"},
    {195, "Copier le plug-in MediaStudio %k1 vers"},
    {196, "Plug-in pour VideoStudio %s"},
    {197, "Copier le plug-in VideoStudio %k1 vers"},
    {198, "Plug-in pour %s"},
    {199, "Copier le plug-in Canopus %k1 vers"},
    {200, "Cr\xe9" "er un dossier dans Rex"},
    {201, "Pr\xe9parer le registre pour le plug-in Rex"},
    {202, "termin\xe9, quitter"},
    {203, "L'extension %k63 n\xe9" "cessite une\ninstallation compl\xe8te de %k1.\n\nVeuillez d'abord installer %k1 [%k4].\nVous pouvez le t\xe9l\xe9" "charger gratuitement sur\n%k71"},
    {204, "Retirer les composants du registre"},
    {205, "Inscrire comme composant DirectX Media.\n(Sony Vegas)"},
    {206, "Enregistrer les composants"},
    {207, "Plug-in pour Pinnacle Edition %s"},
    {208, "Copier le plug-in Pinnacle-Edition %k1 vers"},
    {209, "Plug-in pour Pinnacle Studio %s"},
    {210, "Copier le plug-in Pinnacle-Studio %k1 vers"},
    {211, "Plug-in pour Edius %s"},
    {212, "Copier le plug-in Edius %k1 vers"},
    {213, "%k5 n'a pas pu \xeatre enti\xe8rement supprim\xe9 : certains fichiers sont en cours d'utilisation.\nIls seront supprim\xe9s au prochain red\xe9marrage de Windows.\nJusque-l\xe0, %k63 reste dans la liste des programmes install\xe9s."},
    {214, "%k5 n'a pas pu \xeatre enti\xe8rement supprim\xe9.\nLe protocole d'installation indique les fichiers restants."},
    {220, "Une autre installation de %k63 est en cours sur cet ordinateur.\nVeuillez attendre qu'elle se termine, puis relancez cette installation.\nCette installation n'a rien modifi\xe9."},
};

}  // namespace

// Both French tables come from one call, where English has a getter for each table. The codec rows
// need no table of their own here: they are written in Windows-1252 like the rest and sit among
// the wizard rows. The row arrays have the same names as those in the English and German files.
// The unnamed namespace keeps each set private to its file, so the names do not clash at link time
// and this function can only pick up the French rows.
const LanguageTexts& FrenchTexts() {
  // The inner braces fill the members in the order they are declared, wizard texts first and job
  // texts second. Both have the same shape of rows, count and code page, so swapping them would
  // still compile and put each set of ids in the other's place. kCodePage1252 has to agree with
  // the escapes above: E9 is an accented e in Windows-1252, but in UTF-8 the same byte is only the
  // start of a longer sequence. Letters pasted in as UTF-8 would therefore show as two or more
  // wrong characters each. The counts follow the arrays, 85 and 51 rows at present.
  static const LanguageTexts texts{{kWizardRows, std::size(kWizardRows), kCodePage1252},
                                   {kJobRows, std::size(kJobRows), kCodePage1252}};
  // The object is static and set up on the first call only, so a caller may keep the reference, or
  // a reference to either table in it, without copying the texts.
  return texts;
}

}  // namespace setup_ns
