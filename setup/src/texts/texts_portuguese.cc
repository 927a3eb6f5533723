// The Portuguese texts of the setup: its wizard texts (with the codec texts it
// replaces) and its job texts. Windows-1252 source: letters beyond ASCII are
// written as escapes of their Windows-1252 bytes.
#include <iterator>

#include "texts/language_tables.h"

namespace setup_ns {
namespace {

// Keeps the Portuguese wording in two numbered tables and passes them on through
// PortugueseTexts(), together with their sizes and code page. Many literals are cut in two after
// an escape, and the cut must stay: \x takes in as many hex digits as follow, so "v\xeddeo" in one
// piece would be read as the single value 0xEDDE and no longer fit a char. The compiler converts
// escapes before it joins neighbouring literals, so "v\xed" "deo" gives the intended byte and then
// the letters. SEGUINTE and CANCELAR in the pages must agree with the labels in rows 134 and 113.
const SetupText kWizardRows[] = {
    {2, "Instala\xe7\xe3o de %k63 - um produto Korval "},
    {3, "Bem-vindo \xe0 instala\xe7\xe3o"},
    {7, "Um produto Korval.\n\nEste programa vai instalar \"%k63\" no seu computador.\nClique em SEGUINTE para iniciar a instala\xe7\xe3o. Se n\xe3o quiser\ninstalar \"%k63\" agora, clique em CANCELAR."},
    {8, "CONTRATO DE LICEN\xc7" "A DE UTILIZADOR FINAL DO MIRELANTA\n\n"
        "Leia este contrato com aten\xe7\xe3o antes de instalar o software. Ao instalar, copiar ou utilizar o "
        "software, aceita ficar vinculado aos seus termos. Se n\xe3o concordar, n\xe3o instale o software e "
        "clique em CANCELAR.\n\n"
        "1. Concess\xe3o da licen\xe7" "a. A Korval concede-lhe o direito n\xe3o exclusivo e intransmiss\xedvel de "
        "instalar e utilizar uma c\xf3pia do software num computador para os seus pr\xf3prios fins.\n\n"
        "2. Propriedade. O software, a sua documenta\xe7\xe3o e todas as suas c\xf3pias continuam a ser "
        "propriedade da Korval e dos seus licenciadores e est\xe3o protegidos pela lei dos direitos de "
        "autor e por tratados internacionais.\n\n"
        "3. Restri\xe7\xf5" "es. N\xe3o pode alugar, emprestar, vender nem sublicenciar o software, nem fazer "
        "engenharia inversa, descompil\xe1-lo ou desmont\xe1-lo, exceto quando a lei o permita expressamente.\n\n"
        "4. Plug-ins. O programa de instala\xe7\xe3o pode colocar plug-ins nos editores de v\xed" "deo que encontrar "
        "neste computador. Esses editores s\xe3o produtos de outras empresas e est\xe3o sujeitos \xe0s suas "
        "pr\xf3prias condi\xe7\xf5" "es de licen\xe7" "a.\n\n"
        "5. Sem garantia. O software \xe9 fornecido tal como est\xe1. A Korval n\xe3o garante que esteja livre de "
        "erros nem que satisfa\xe7" "a os seus requisitos.\n\n"
        "6. Limita\xe7\xe3o de responsabilidade. Na medida permitida pela lei, a Korval n\xe3o \xe9 respons\xe1vel pela "
        "perda de dados, lucros ou neg\xf3" "cios, nem por danos indiretos resultantes da utiliza\xe7\xe3o do "
        "software.\n\n"
        "7. Cessa\xe7\xe3o. Esta licen\xe7" "a cessa quando violar qualquer um dos seus termos. Deve ent\xe3o remover "
        "todas as c\xf3pias do software dos seus computadores.\n\n"
        "8. Lei aplic\xe1vel. Este contrato rege-se pela lei do pa\xeds onde a Korval tem a sua sede.\n\n"
        "Clique no bot\xe3o abaixo para aceitar os termos deste contrato."},
    {15, "Remover %k63"},
    {16, "Um produto Korval.\n\nEste programa vai remover %k63 do seu computador.\nClique em SEGUINTE para iniciar a desinstala\xe7\xe3o.\nSe n\xe3o quiser remover %k63\nagora, clique em CANCELAR."},
    {17, "Desinstala\xe7\xe3o de %k63 - um produto Korval "},
    {20, "Instala\xe7\xe3o de %k63 conclu\xed" "da."},
    {21, "Instala\xe7\xe3o de %k63 conclu\xed" "da.\n\nDesejamos-lhe muito sucesso com %k63!\n\nA sua equipa Korval!"},
    {22, "Desinstala\xe7\xe3o de %k63 conclu\xed" "da."},
    {23, "%k5 foi removido do seu sistema.\n\n\nPode voltar a instalar %k63 ou qualquer outro\nproduto Korval a qualquer momento."},
    {25, "Iniciar %k63 %k4"},
    {27, "Instalar uma atualiza\xe7\xe3o de %k63 - um produto Korval "},
    {28, "%k63 Instalar atualiza\xe7\xe3o"},
    {29, "Um produto Korval.\n\nEste programa vai adicionar ou atualizar partes de %k63\nno seu computador.\nClique em SEGUINTE para iniciar a atualiza\xe7\xe3o.\nPode clicar em CANCELAR se n\xe3o quiser alterar\n%k63 neste momento."},
    {30, "Atualiza\xe7\xe3o de %k63 conclu\xed" "da"},
    {31, "%k63 est\xe1 agora instalado e atualizado.\n\nDesejamos-lhe muito sucesso com %k63!\n\nA sua equipa Korval!"},
    {35, "Est\xe1 pronto para instalar?"},
    {36, "Configura\xe7\xe3o da instala\xe7\xe3o:"},
    {37, "Instalar"},
    {38, "Est\xe1 pronto para desinstalar?"},
    {39, "Os passos seguintes v\xe3o ser executados:"},
    {40, "Iniciar a desinstala\xe7\xe3o"},
    {41, "Est\xe1 pronto para instalar?"},
    {42, "Os passos seguintes v\xe3o ser executados:"},
    {43, "Iniciar a atualiza\xe7\xe3o"},
    {45, "%k63 - Abrir a p\xe1gina inicial\n\n%k44"},
    {56, "\n\nExmos. Senhores,\n...\n\n\n\n<< Indique: n\xfamero de telefone e morada do remetente >>"},
    {67, "Instala\xe7\xe3o de %k63 conclu\xed" "da.\nPara se familiarizar com o programa, recomendamos\nque siga o tutorial.\nPara encontrar defini\xe7\xf5" "es espec\xed" "ficas\nutilize a ajuda integrada no programa.\n\nDesejamos-lhe muito sucesso com Dostrava!\n\nA sua equipa Korval!"},
    {72, "Em caso de problemas, envie-nos um e-mail..."},
    {93, "%k63 %k4 - Manual"},
    {101, "%s\n%s\n para \n%s\n\n%d ficheiros conclu\xed" "dos"},
    {102, "%s\n%s\n para \n%s\n\n%d de %d ficheiros conclu\xed" "dos"},
    {103, "A calcular o tamanho total ..."},
    {104, "A copiar ..."},
    {105, "Ao processar\n\n %#s \n\nocorreu o seguinte erro:\n\n+++ %s (%d) +++\n%s"},
    {106, "\n\nIgnorar e continuar?"},
    {107, "N\xe3o \xe9 poss\xedvel criar a pasta\n\n %#s \n\n+++ %s (%d) +++\n%s"},
    {108, "Opera\xe7\xe3o conclu\xed" "da com %d erros.\nPor isso podem ocorrer erros ou problemas\nnos passos seguintes."},
    {109, "O acesso ao ficheiro foi negado.\nAntes de come\xe7" "ar, certifique-se de que pode\ne tem autoriza\xe7\xe3o para instalar programas."},
    {110, "Este ficheiro est\xe1 protegido contra escrita. Desative a prote\xe7\xe3o\napenas se tiver plena consci\xeancia\ndas poss\xedveis consequ\xeancias."},
    {111, "O ficheiro j\xe1 est\xe1 a ser utilizado.\nFeche todos os programas afetados por\nesta instala\xe7\xe3o antes de continuar."},
    {112, "OK"},
    {113, "Cancelar"},
    {114, "Eliminar pasta\n%s"},
    {115, "Eliminar ficheiro\n%s"},
    {116, "Eliminar pasta do registo\n%s"},
    {117, "Eliminar chave do registo\n%s"},
    {118, "Cancelar a instala\xe7\xe3o?"},
    {119, "%k63 - Instala\xe7\xe3o ..."},
    {120, "Escolher a pasta de destino"},
    {121, "Finalidade"},
    {122, "Gravar o programa e os dados associados\nno disco r\xedgido: aprox. %k10\n\nSer\xe1 criada automaticamente\numa subpasta %k1.\n\n\nEscolha a pasta de destino ou\nclique em SEGUINTE para continuar."},
    {123, "Procurar"},
    {124, "Espa\xe7o dispon\xedvel: %LD bytes"},
    {125, "Destino escolhido: %#s"},
    {126, "Escolha um disco r\xedgido maior"},
    {127, "Unidade n\xe3o reconhecida"},
    {128, "A unidade de destino n\xe3o foi encontrada ou n\xe3o \xe9\num disco r\xedgido interno."},
    {129, "Escolha um disco r\xedgido"},
    {130, "O destino tem de ser uma pasta!"},
    {131, "Falta a letra da unidade"},
    {132, "Opera\xe7\xe3o n\xe3o permitida."},
    {133, "Se necess\xe1rio, contacte o suporte\n"},
    {134, "Seguinte >>"},
    {135, "<< Anterior"},
    {136, "Produto"},
    {137, "Copyright"},
    {138, "Contrato de licen\xe7" "a"},
    {139, "Aceito os termos deste contrato de licen\xe7" "a"},
    {140, "faltam %0.1f minutos"},
    {141, "faltam %.0f segundos"},
    {142, "   (total: %0.1f minutos)"},
    {143, "Para obter uma resposta r\xe1pida aos seus problemas, pode enviar agora\num e-mail ao fabricante. Se anexar ficheiros (protocolo, etc.) ao\ne-mail, a an\xe1lise demora menos tempo e pode ser encontrada\nrapidamente uma solu\xe7\xe3o.\n\nPrima 'OK' se quiser enviar um e-mail agora."},
    {144, "Erro ao criar o e-mail.\n\nN\xe3o foi encontrada nenhuma conta de e-mail."},
    {145, "Iniciar %k63"},
    {146, "Vers\xe3o mais recente da Internet ..."},
    {149, "Alguns ficheiros a substituir est\xe3o protegidos contra escrita.\nO programa de instala\xe7\xe3o retira a prote\xe7\xe3o destes ficheiros\ne substitui-os."},
    {158, "Codecs de v\xed" "deo recomendados"},
    {162, "O pacote de codecs n\xe3o faz parte deste produto; \xe9 instalado \xe0 parte."},
    {163, "Pode instal\xe1-lo agora ou mais tarde a partir do site do seu editor."},
    {150, "O caminho \xe9 demasiado longo para os ficheiros do programa.\nEscolha um caminho mais curto."},
};

// Whether a literal needs a cut depends on the character right after the escape. In row 178 \xc7
// is followed by a backslash, which ends it, but \xd5 is followed by E, a hex digit, so the text
// is split there; upper and lower case count alike. In row 180 "\xed" "cone" is split because c
// would be taken in as well. The word "poss\xedvel" in row 213 needs no cut, as v is not a hex
// digit. When a text is edited, check the letter behind each escape for 0 to 9 and a to f.
const SetupText kJobRows[] = {
    {165, "Sair"},
    {166, "Erro. Nenhuma instala\xe7\xe3o encontrada."},
    {167, "O software s\xf3 pode ser atualizado depois de\numa instala\xe7\xe3o completa.\n\nInstale primeiro %k1 [%k4].\nPode transferi-lo gratuitamente em\n%k71"},
    {168, "Escolher plug-ins"},
    {169, "Alguns programas de edi\xe7\xe3o permitem integrar diretamente outros programas\ncomo o Mirelanta para facilitar a edi\xe7\xe3o. Foram detetados automaticamente\nno seu sistema os seguintes programas de edi\xe7\xe3o compat\xedveis com plug-ins.\nPara instalar um plug-in do Mirelanta, ative a caixa de verifica\xe7\xe3o."},
    {170, "%k1 Copiar o programa para"},
    {171, "%k1 Copiar a localiza\xe7\xe3o do software para"},
    {172, "Copiar clipart para"},
    {173, "Preparar a configura\xe7\xe3o"},
    {174, "Copiar recursos para"},
    {175, "Copiar exemplos, workshops ... para"},
    {176, "%k1 Preparar a desinstala\xe7\xe3o"},
    {177, "Criar as entradas de registo da aplica\xe7\xe3o"},
    {178, "Registar em 'DEFINI\xc7\xd5" "ES / SOFTWARE'"},
    {179, "Adicionar ao menu Iniciar:\n\t%k25"},
    {180, "Criar \xed" "cone no ambiente de trabalho:\n\t%k46"},
    {181, "Eliminar %k1\n\t%k19"},
    {182, "A entrada de registo para encontrar %k1 n\xe3o existe. Alguns dados podem permanecer no seu sistema. No entanto, isto n\xe3o prejudica o seu sistema."},
    {183, "Eliminar componentes como plug-ins\n\t"},
    {184, "Eliminar componentes de pasta em USER\n\t"},
    {185, "Eliminar componentes de chave em USER\n\t"},
    {186, "Eliminar componentes de pasta em MACHINE\n\t"},
    {187, "Eliminar componentes de chave em MACHINE\n\t"},
    {188, "Eliminar as entradas de registo da aplica\xe7\xe3o"},
    {189, "Remover de 'DEFINI\xc7\xd5" "ES / SOFTWARE'"},
    {190, "Plug-in para Premiere %s"},
    {191, "Copiar o plug-in do Premiere %k1 para"},
    {192, "Criar pasta no Premiere"},
    {193, "Preparar o registo para o plug-in do Premiere"},
    {194, "Plug-in para MediaStudio %s"},
    {195, "Copiar o plug-in do MediaStudio %k1 para"},
    {196, "Plug-in para VideoStudio %s"},
    {197, "Copiar o plug-in do VideoStudio %k1 para"},
    {198, "Plug-in para %s"},
    {199, "Copiar o plug-in Canopus %k1 para"},
    {200, "Criar pasta no Rex"},
    {201, "Preparar o registo para o plug-in do Rex"},
    {202, "conclu\xed" "do, sair"},
    {203, "A extens\xe3o %k63 precisa de uma\ninstala\xe7\xe3o completa de %k1.\n\nInstale primeiro %k1 [%k4].\nPode transferi-lo gratuitamente em\n%k71"},
    {204, "Remover componentes do registo"},
    {205, "Registar como componente DirectX Media.\n(Sony Vegas)"},
    {206, "Registar componentes"},
    {207, "Plug-in para Pinnacle Edition %s"},
    {208, "Copiar o plug-in Pinnacle-Edition %k1 para"},
    {209, "Plug-in para Pinnacle Studio %s"},
    {210, "Copiar o plug-in Pinnacle-Studio %k1 para"},
    {211, "Plug-in para Edius %s"},
    {212, "Copiar o plug-in do Edius %k1 para"},
    {213, "N\xe3o foi poss\xedvel remover %k5 por completo: alguns ficheiros est\xe3o em uso.\nSer\xe3o removidos quando o Windows reiniciar.\nAt\xe9 l\xe1, %k63 continua na lista de programas instalados."},
    {214, "N\xe3o foi poss\xedvel remover %k5 por completo.\nO protocolo de instala\xe7\xe3o indica os ficheiros que permanecem."},
    {220, "J\xe1 est\xe1 a decorrer outra instala\xe7\xe3o de %k63 neste computador.\nAguarde que termine e volte a iniciar esta instala\xe7\xe3o.\nEsta instala\xe7\xe3o n\xe3o alterou nada."},
};

}  // namespace

// This is the one name in this source with external linkage, and the result bundles both tables,
// so a caller picks the language once and then chooses between wizard and job rows. The ids are
// the same as in the Italian and Polish tables, 82 wizard rows and 51 job rows in each language,
// which lets a caller ask for a number without regard to the language. A new text should therefore
// get its row under the same id in all three sources. Nothing here compares the tables, so a row
// left out in one language would still compile.
const LanguageTexts& PortugueseTexts() {
  // Each table carries its own code page, so one of them could move to UTF-8 before the other,
  // provided that its rows and its constant change together. As they stand, \xe7\xe3 in row 2 are
  // two letters of one byte each in Windows-1252; read as UTF-8, \xe7 would demand a continuation
  // byte from 80 to BF, which \xe3 is not. std::size accepts a real array and refuses a pointer,
  // so turning a table into a pointer would stop the build instead of yielding a wrong count. It
  // is also the reason for including <iterator>.
  static const LanguageTexts texts{{kWizardRows, std::size(kWizardRows), kCodePage1252},
                                   {kJobRows, std::size(kJobRows), kCodePage1252}};
  // The reference stays valid after the call because the object has static storage duration, so
  // texts looked up early may still be used at the end of a long installation. The object
  // describes the rows without owning them, which works because the arrays and their literals are
  // never freed. Code that copies the object gets the same table descriptions, but gains nothing
  // by it.
  return texts;
}

}  // namespace setup_ns
