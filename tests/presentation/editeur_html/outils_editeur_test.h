#pragma once
// What the editor's tests share: an editor shown in a window and past its listening delay, the
// dialog the editor opened, and a description of a document in its own vocabulary (kinds,
// levels, texts, alignments, images, inline attributes) to compare two documents by.
#include "presentation/widgets/editeur_html/editeur_html_riche.h"
#include "support/attente_condition.h"
#include "support/impression_qt.h"
#include "presentation/widgets/editeur_html/vocabulaire_document.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <memory>

namespace outils_editeur {

// Every test starts on the page: the mode is remembered for the whole process.
inline void revenirAuModePage()
{
    if (EditeurHtmlRiche::modeCodeMemorise()) {
        EditeurHtmlRiche remise(QString(), Qt::blue, {});
        remise.basculerMode(true);
        remise.basculerMode(false);
    }
}

struct EditeurAffiche {
    std::unique_ptr<QWidget> fenetre;
    EditeurHtmlRiche* editeur = nullptr;
    int changements = 0;
};

// The editor in a shown window; past its listening delay unless told.
inline std::unique_ptr<EditeurAffiche> afficherEditeur(const QString& html, bool attendreEcoute = true)
{
    auto affiche = std::make_unique<EditeurAffiche>();
    affiche->fenetre = std::make_unique<QWidget>();
    auto* brut = affiche.get();
    affiche->editeur = new EditeurHtmlRiche(html, QColor(0x19, 0x76, 0xD2), [brut] { ++brut->changements; },
                                            affiche->fenetre.get());
    affiche->fenetre->resize(900, 600);
    affiche->editeur->resize(900, 600);
    affiche->fenetre->show();
    tests::attendreFenetreExposee(affiche->fenetre.get());
    if (attendreEcoute)
        QTest::qWait(EditeurHtmlRiche::delaiEcouteMs + 300);
    else
        QApplication::processEvents();
    return affiche;
}

inline QDialog* dialogueOuvert()
{
    QDialog* dialogue = nullptr;
    tests::attendreAuPlus([&] {
        dialogue = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        return dialogue && dialogue->isVisible();
    }, 3000);
    return dialogue;
}

inline QString nomType(TypeBloc type)
{
    switch (type) {
    case TypeBloc::paragraphe: return QStringLiteral("paragraph");
    case TypeBloc::titre: return QStringLiteral("heading");
    case TypeBloc::listePuces: return QStringLiteral("bulleted_list");
    case TypeBloc::listeNumerotee: return QStringLiteral("numbered_list");
    case TypeBloc::citation: return QStringLiteral("quote");
    case TypeBloc::image: return QStringLiteral("image");
    case TypeBloc::opaque: return QStringLiteral("opaque");
    case TypeBloc::separateur: return QStringLiteral("divider");
    }
    return {};
}

// One line per block: its kind (with the level, the cell), its alignment when set, then each
// piece of text with its attributes.
inline QStringList decrire(const QTextDocument& document)
{
    using namespace VocabulaireDocument;
    QStringList lignes;
    for (QTextBlock bloc = document.begin(); bloc.isValid(); bloc = bloc.next()) {
        QString ligne = nomType(typeBloc(bloc));
        if (typeBloc(bloc) == TypeBloc::titre)
            ligne += QStringLiteral(" level=%1").arg(niveauTitre(bloc));
        QTextCursor curseur(bloc);
        if (QTextTable* tableau = curseur.currentTable()) {
            const QTextTableCell cellule = tableau->cellAt(curseur);
            ligne += QStringLiteral(" cell=%1,%2").arg(cellule.row()).arg(cellule.column());
        }
        if (bloc.blockFormat().hasProperty(QTextFormat::BlockAlignment) && !estDansTableau(bloc))
            ligne += QStringLiteral(" align=") + texteAlignement(bloc.blockFormat().alignment());
        for (auto it = bloc.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isImageFormat()) {
                const QTextImageFormat i = f.toImageFormat();
                ligne += QStringLiteral(" [img url=%1 width=%2 height=%3 align=%4]")
                             .arg(i.name())
                             .arg(i.width())
                             .arg(i.height())
                             .arg(i.stringProperty(alignImage));
                continue;
            }
            QStringList attributs;
            if (f.fontWeight() >= QFont::DemiBold && typeBloc(bloc) != TypeBloc::titre)
                attributs << QStringLiteral("bold");
            if (f.fontItalic())
                attributs << QStringLiteral("italic");
            if (f.isAnchor())
                attributs << QStringLiteral("href=") + f.anchorHref();
            if (f.hasProperty(QTextFormat::ForegroundBrush) && !f.boolProperty(apparenceLien))
                attributs << QStringLiteral("color=") + f.foreground().color().name();
            ligne += QStringLiteral(" \"%1\"").arg(it.fragment().text());
            if (!attributs.isEmpty())
                ligne += QLatin1Char('{') + attributs.join(QLatin1Char(',')) + QLatin1Char('}');
        }
        lignes << ligne;
    }
    return lignes;
}

} // namespace outils_editeur
