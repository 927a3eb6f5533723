// The Spanish texts of the setup: its wizard texts (with the codec texts it
// replaces) and its job texts. Windows-1252 source: letters beyond ASCII are
// written as escapes of their Windows-1252 bytes.
#include <iterator>

#include "texts/language_tables.h"

namespace setup_ns {
namespace {

// Pairs numeric text ids with Spanish wording in two constant row tables and hands both out
// through SpanishTexts, which is all that other code can reach here, since the tables sit in an
// unnamed namespace. The rows keep their bytes as written; the code page passed along with each
// table tells the reader how to decode them. A row is more than wording: its "%" conversions and
// "%k" references have to agree with the English text of the same id, and the tests compare them.
// Adding, dropping or renumbering a row therefore has to follow the English tables.
const SetupText kWizardRows[] = {
    {2, "Instalaci\xf3n de %k63 - un producto de Korval "},
    {3, "Bienvenido a la instalaci\xf3n"},
    {7, "Un producto de Korval.\n\nEste programa instalar\xe1 \"%k63\" en su ordenador.\nHaga clic en SIGUIENTE para iniciar la instalaci\xf3n. Si no desea\ninstalar \"%k63\" ahora, haga clic en CANCELAR."},
    {8, "CONTRATO DE LICENCIA DE USUARIO FINAL DE MIRELANTA\n\n"
        "Lea atentamente este contrato antes de instalar el software. Al instalar, copiar o utilizar el "
        "software, usted acepta quedar obligado por sus condiciones. Si no las acepta, no instale el "
        "software y haga clic en CANCELAR.\n\n"
        "1. Concesi\xf3n de licencia. Korval le concede el derecho no exclusivo e intransferible de "
        "instalar y utilizar una copia del software en un ordenador para sus propios fines.\n\n"
        "2. Propiedad. El software, su documentaci\xf3n y todas sus copias siguen siendo propiedad de "
        "Korval y de sus licenciantes y est\xe1n protegidos por las leyes de propiedad intelectual y los "
        "tratados internacionales.\n\n"
        "3. Restricciones. No puede alquilar, prestar, vender ni sublicenciar el software, ni aplicarle "
        "ingenier\xed" "a inversa, descompilarlo o desensamblarlo, salvo cuando la ley lo permita "
        "expresamente.\n\n"
        "4. Plug-ins. El programa de instalaci\xf3n puede colocar plug-ins en los editores de v\xed" "deo que "
        "encuentre en este ordenador. Esos editores son productos de otras empresas y est\xe1n sujetos a "
        "sus propias condiciones de licencia.\n\n"
        "5. Sin garant\xed" "a. El software se entrega tal cual. Korval no garantiza que est\xe9 libre de errores "
        "ni que cumpla sus requisitos.\n\n"
        "6. Limitaci\xf3n de responsabilidad. En la medida en que la ley lo permita, Korval no responde de "
        "la p\xe9rdida de datos, beneficios o negocio, ni de los da\xf1os indirectos derivados del uso del "
        "software.\n\n"
        "7. Terminaci\xf3n. Esta licencia termina cuando usted incumpla cualquiera de sus condiciones. En "
        "ese caso deber\xe1 eliminar todas las copias del software de sus ordenadores.\n\n"
        "8. Legislaci\xf3n aplicable. Este contrato se rige por la ley del pa\xeds en el que Korval tiene su "
        "sede.\n\n"
        "Haga clic en el bot\xf3n de abajo para aceptar las condiciones de este contrato."},
    {15, "Eliminar %k63"},
    {16, "Un producto de Korval.\n\nEste programa eliminar\xe1 %k63 de su ordenador.\nHaga clic en SIGUIENTE para iniciar la desinstalaci\xf3n.\nSi no desea eliminar %k63\nahora, haga clic en CANCELAR."},
    {17, "Desinstalaci\xf3n de %k63 - un producto de Korval "},
    {20, "La instalaci\xf3n de %k63 ha finalizado."},
    {21, "La instalaci\xf3n de %k63 ha finalizado.\n\n\xa1Le deseamos mucho \xe9xito con %k63!\n\n\xa1Su equipo de Korval!"},
    {22, "La desinstalaci\xf3n de %k63 ha finalizado."},
    {23, "%k5 se ha eliminado de su sistema.\n\n\nPuede volver a instalar %k63 o cualquier otro\nproducto de Korval en cualquier momento."},
    {25, "Iniciar %k63 %k4"},
    {27, "Instalar una actualizaci\xf3n de %k63 - un producto de Korval "},
    {28, "%k63 Instalar actualizaci\xf3n"},
    {29, "Un producto de Korval.\n\nEste programa a\xf1" "adir\xe1 o actualizar\xe1 partes de %k63\nen su ordenador.\nHaga clic en SIGUIENTE para iniciar la actualizaci\xf3n.\nPuede hacer clic en CANCELAR si no desea modificar\n%k63 en este momento."},
    {30, "La actualizaci\xf3n de %k63 ha finalizado"},
    {31, "%k63 ya est\xe1 instalado y actualizado.\n\n\xa1Le deseamos mucho \xe9xito con %k63!\n\n\xa1Su equipo de Korval!"},
    {35, "\xbf" "Est\xe1 listo para instalar?"},
    {36, "Configuraci\xf3n de la instalaci\xf3n:"},
    {37, "Instalar"},
    {38, "\xbf" "Est\xe1 listo para desinstalar?"},
    {39, "Se van a realizar los pasos siguientes:"},
    {40, "Iniciar la desinstalaci\xf3n"},
    {41, "\xbf" "Est\xe1 listo para instalar?"},
    {42, "Se van a realizar los pasos siguientes:"},
    {43, "Iniciar la actualizaci\xf3n"},
    {45, "%k63 - Abrir la p\xe1gina web\n\n%k44"},
    {56, "\n\nEstimados se\xf1ores:\n...\n\n\n\n<< Indique: n\xfamero de tel\xe9" "fono y direcci\xf3n del remitente >>"},
    {67, "La instalaci\xf3n de %k63 ha finalizado.\nPara familiarizarse con el programa, le recomendamos\nseguir el tutorial.\nPara buscar definiciones concretas\nutilice la ayuda integrada en el programa.\n\n\xa1Le deseamos mucho \xe9xito con Dostrava!\n\n\xa1Su equipo de Korval!"},
    {72, "Si tiene problemas, env\xed" "enos un correo electr\xf3nico..."},
    {93, "%k63 %k4 - Manual"},
    {101, "%s\n%s\n a \n%s\n\n%d archivos completados"},
    {102, "%s\n%s\n a \n%s\n\n%d de %d archivos completados"},
    {103, "Calculando el tama\xf1o total ..."},
    {104, "Copiando ..."},
    {105, "Al procesar\n\n %#s \n\nse ha producido el siguiente error:\n\n+++ %s (%d) +++\n%s"},
    {106, "\n\n\xbfIgnorar y continuar?"},
    {107, "No se puede crear la carpeta\n\n %#s \n\n+++ %s (%d) +++\n%s"},
    {108, "Proceso terminado con %d errores.\nPor ello pueden aparecer errores o problemas\nen los pasos siguientes."},
    {109, "Se ha denegado el acceso al archivo.\nAntes de empezar, aseg\xfarese de que puede\ny tiene permiso para instalar programas."},
    {110, "Este archivo est\xe1 protegido contra escritura. Quite la protecci\xf3n\nsolo si conoce bien\nlas posibles consecuencias."},
    {111, "El archivo ya est\xe1 en uso.\nCierre todos los programas afectados por\nesta instalaci\xf3n antes de continuar."},
    {112, "Aceptar"},
    {113, "Cancelar"},
    {114, "Eliminar carpeta\n%s"},
    {115, "Eliminar archivo\n%s"},
    {116, "Eliminar carpeta del registro\n%s"},
    {117, "Eliminar clave del registro\n%s"},
    {118, "\xbf" "Cancelar la instalaci\xf3n?"},
    {119, "%k63 - Instalaci\xf3n ..."},
    {120, "Elegir la carpeta de destino"},
    {121, "Finalidad"},
    {122, "Escribir el programa y sus datos\nen el disco duro: aprox. %k10\n\nSe crear\xe1 autom\xe1ticamente\nuna subcarpeta %k1.\n\n\nElija la carpeta de destino o\nhaga clic en SIGUIENTE para continuar."},
    {123, "Examinar"},
    {124, "Espacio disponible: %LD bytes"},
    {125, "Destino elegido: %#s"},
    {126, "Elija un disco duro m\xe1s grande"},
    {127, "Unidad no reconocida"},
    {128, "No se ha encontrado la unidad de destino o no es\nun disco duro interno."},
    {129, "Elija un disco duro"},
    {130, "\xa1" "El destino debe ser una carpeta!"},
    {131, "Falta la letra de unidad"},
    {132, "Operaci\xf3n no permitida."},
    {133, "Si es necesario, p\xf3ngase en contacto con el servicio t\xe9" "cnico\n"},
    {134, "Siguiente >>"},
    {135, "<< Atr\xe1s"},
    {136, "Producto"},
    {137, "Copyright"},
    {138, "Contrato de licencia"},
    {139, "Acepto las condiciones de este contrato de licencia"},
    {140, "quedan %0.1f minutos"},
    {141, "quedan %.0f segundos"},
    {142, "   (total: %0.1f minutos)"},
    {143, "Para obtener una respuesta r\xe1pida a sus problemas, puede enviar ahora\nun correo electr\xf3nico al fabricante. Si adjunta archivos (protocolo, etc.)\nal correo, el an\xe1lisis ser\xe1 m\xe1s breve y se podr\xe1 encontrar\nuna soluci\xf3n r\xe1pidamente.\n\nPulse 'Aceptar' si desea enviar un correo electr\xf3nico ahora."},
    {144, "Error al generar el correo electr\xf3nico.\n\nNo se ha encontrado ninguna cuenta de correo."},
    {145, "Iniciar %k63"},
    {146, "\xdaltima versi\xf3n en Internet ..."},
    {149, "Algunos archivos que deben sustituirse est\xe1n protegidos contra escritura.\nEl programa de instalaci\xf3n quita la protecci\xf3n de estos archivos\ny los sustituye."},
    {158, "C\xf3" "decs de v\xed" "deo recomendados"},
    {162, "El paquete de c\xf3" "decs no forma parte de este producto; se instala por separado."},
    {163, "Puede instalarlo ahora o m\xe1s adelante desde el sitio web de su editor."},
    {150, "La ruta es demasiado larga para los archivos del programa.\nElija una ruta m\xe1s corta."},
};

// These 51 rows, 165 to 214 and 220, must match the ids of the English job table exactly, as no
// English text lies beneath them to fill a gap. A hex escape takes in every hex digit that
// follows, so a literal is split when the next letter is one of a to f or A to F: in row 179 an
// unsplit "adir" would turn \xf1 into \xf1ad, too large for a char. In row 178 the N after \xd3 is
// no hex digit and needs no split. Conversions such as "%s" keep their English order, while "%k"
// references may move but must occur equally often.
const SetupText kJobRows[] = {
    {165, "Salir"},
    {166, "Error. No se ha encontrado ninguna instalaci\xf3n."},
    {167, "El software solo se puede actualizar despu\xe9s de\nuna instalaci\xf3n completa.\n\nInstale primero %k1 [%k4].\nPuede descargarlo gratuitamente en\n%k71"},
    {168, "Elegir plug-ins"},
    {169, "Algunos programas de edici\xf3n permiten integrar directamente otros programas\ncomo Mirelanta para facilitar la edici\xf3n. Se han detectado autom\xe1ticamente\nen su sistema los siguientes programas de edici\xf3n compatibles con plug-ins.\nPara instalar un plug-in de Mirelanta, active la casilla."},
    {170, "%k1 Copiar el programa en"},
    {171, "%k1 Copiar la ubicaci\xf3n del software en"},
    {172, "Copiar clipart en"},
    {173, "Preparar la configuraci\xf3n"},
    {174, "Copiar recursos en"},
    {175, "Copiar ejemplos, talleres ... en"},
    {176, "%k1 Preparar la desinstalaci\xf3n"},
    {177, "Crear las entradas de registro de la aplicaci\xf3n"},
    {178, "Registrar en 'CONFIGURACI\xd3N / SOFTWARE'"},
    {179, "A\xf1" "adir al men\xfa Inicio:\n\t%k25"},
    {180, "Crear icono en el escritorio:\n\t%k46"},
    {181, "Eliminar %k1\n\t%k19"},
    {182, "No existe la entrada de registro para encontrar %k1. Es posible que queden algunos datos en su sistema. Sin embargo, esto no perjudicar\xe1 a su sistema."},
    {183, "Eliminar componentes como los plug-ins\n\t"},
    {184, "Eliminar componentes de carpeta en USER\n\t"},
    {185, "Eliminar componentes de clave en USER\n\t"},
    {186, "Eliminar componentes de carpeta en MACHINE\n\t"},
    {187, "Eliminar componentes de clave en MACHINE\n\t"},
    {188, "Eliminar las entradas de registro de la aplicaci\xf3n"},
    {189, "Quitar de 'CONFIGURACI\xd3N / SOFTWARE'"},
    {190, "Plug-in para Premiere %s"},
    {191, "Copiar el plug-in de Premiere %k1 en"},
    {192, "Crear carpeta en Premiere"},
    {193, "Preparar el registro para el plug-in de Premiere"},
    {194, "Plug-in para MediaStudio %s"},
    {195, "Copiar el plug-in de MediaStudio %k1 en"},
    {196, "Plug-in para VideoStudio %s"},
    {197, "Copiar el plug-in de VideoStudio %k1 en"},
    {198, "Plug-in para %s"},
    {199, "Copiar el plug-in de Canopus %k1 en"},
    {200, "Crear carpeta en Rex"},
    {201, "Preparar el registro para el plug-in de Rex"},
    {202, "terminado, salir"},
    {203, "La ampliaci\xf3n %k63 necesita una\ninstalaci\xf3n completa de %k1.\n\nInstale primero %k1 [%k4].\nPuede descargarlo gratuitamente en\n%k71"},
    {204, "Quitar componentes del registro"},
    {205, "Registrar como componente DirectX Media.\n(Sony Vegas)"},
    {206, "Registrar componentes"},
    {207, "Plug-in para Pinnacle Edition %s"},
    {208, "Copiar el plug-in de Pinnacle-Edition %k1 en"},
    {209, "Plug-in para Pinnacle Studio %s"},
    {210, "Copiar el plug-in de Pinnacle-Studio %k1 en"},
    {211, "Plug-in para Edius %s"},
    {212, "Copiar el plug-in de Edius %k1 en"},
    {213, "No se ha podido eliminar %k5 por completo: algunos archivos est\xe1n en uso.\nSe eliminar\xe1n al reiniciar Windows.\nHasta entonces, %k63 sigue en la lista de programas instalados."},
    {214, "No se ha podido eliminar %k5 por completo.\nEl protocolo de instalaci\xf3n indica los archivos que quedan."},
    {220, "Ya se est\xe1 ejecutando otra instalaci\xf3n de %k63 en este equipo.\nEspere a que termine y vuelva a iniciar esta instalaci\xf3n.\nEsta instalaci\xf3n no ha modificado nada."},
};

}  // namespace

// Joins the two tables into one LanguageTexts for the code that picks a language. Nothing is
// converted or copied here: the result points at the constant rows and names their code page. The
// step from Windows-1252 to UTF-8 comes later, since the tests read the stored texts back as
// UTF-8; the single byte \xf3 in "Instalaci\xf3n", for example, has to become the two bytes
// \xc3\xb3 there.
const LanguageTexts& SpanishTexts() {
  // The wizard table goes first and the job table second. Both initialisers have the same form, so
  // the compiler would accept them swapped, and only the id checks in the tests would show it.
  // std::size takes the row count from the array itself, so a new row needs no change here. The
  // code page must fit the way the rows are written: read as UTF-8, an \xf3 followed by "n" is an
  // invalid sequence. A row typed in another encoding cannot be mixed in, because one code page
  // holds for a whole table.
  static const LanguageTexts texts{{kWizardRows, std::size(kWizardRows), kCodePage1252},
                                   {kJobRows, std::size(kJobRows), kCodePage1252}};
  // The object is a function-local static, built on the first call and kept until the program
  // ends, so callers may hold on to the reference and to pointers into the rows. Later calls
  // return the same object.
  return texts;
}

}  // namespace setup_ns
