#include "presentation/widgets/editeur_html/ecrivain_html.h"

#include "presentation/widgets/editeur_html/vocabulaire_document.h"

#include <QColor>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

namespace EcrivainHtml {

namespace {

using namespace VocabulaireDocument;

QString echapper(const QString& texte, bool attribut = false)
{
    QString sortie;
    sortie.reserve(texte.size());
    for (const QChar c : texte) {
        switch (c.unicode()) {
        case '&': sortie += QStringLiteral("&amp;"); break;
        case '<': sortie += QStringLiteral("&lt;"); break;
        case '>': sortie += QStringLiteral("&gt;"); break;
        case '"': sortie += attribut ? QStringLiteral("&quot;") : QStringLiteral("\""); break;
        case 0x00A0: sortie += QStringLiteral("&nbsp;"); break;
        case 0x2028: sortie += attribut ? QStringLiteral(" ") : QStringLiteral("<br>"); break;
        default: sortie += c;
        }
    }
    return sortie;
}

QString nombre(double valeur)
{
    return QString::number(valeur, 'g', 10);
}

// One inline attribute that opens a tag, in the order tags nest.
struct Balise {
    int ordre = 0;
    QString valeur;
    bool operator==(const Balise&) const = default;
};

enum OrdreBalise { lien, gras, italique, souligne, barre, code, couleur, fond };

QList<Balise> balisesDe(const QTextCharFormat& f, bool dansTitre)
{
    QList<Balise> balises;
    const bool apparence = f.boolProperty(apparenceLien);
    if (f.isAnchor() && !f.anchorHref().isEmpty())
        balises.append(Balise{lien, f.anchorHref()});
    if (!dansTitre && f.hasProperty(QTextFormat::FontWeight) && f.fontWeight() >= QFont::DemiBold)
        balises.append(Balise{gras, {}});
    if (f.fontItalic())
        balises.append(Balise{italique, {}});
    if (!apparence && (f.fontUnderline() || f.underlineStyle() == QTextCharFormat::SingleUnderline))
        balises.append(Balise{souligne, {}});
    if (f.fontStrikeOut())
        balises.append(Balise{barre, {}});
    // Qt's reader gives inline code the "monospace" family.
    if (f.fontFixedPitch()
        || (f.hasProperty(QTextFormat::FontFamilies)
            && f.fontFamilies().toStringList().contains(QStringLiteral("monospace"))))
        balises.append(Balise{code, {}});
    if (!apparence && f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        balises.append(Balise{couleur, f.foreground().color().name()});
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
        balises.append(Balise{fond, f.background().color().name()});
    return balises;
}

QString ouvrir(const Balise& b)
{
    switch (b.ordre) {
    case lien: return QStringLiteral("<a href=\"%1\">").arg(echapper(b.valeur, true));
    case gras: return QStringLiteral("<strong>");
    case italique: return QStringLiteral("<em>");
    case souligne: return QStringLiteral("<u>");
    case barre: return QStringLiteral("<s>");
    case code: return QStringLiteral("<code>");
    case couleur: return QStringLiteral("<span style=\"color: %1;\">").arg(b.valeur);
    default: return QStringLiteral("<span style=\"background-color: %1;\">").arg(b.valeur);
    }
}

QString fermer(const Balise& b)
{
    switch (b.ordre) {
    case lien: return QStringLiteral("</a>");
    case gras: return QStringLiteral("</strong>");
    case italique: return QStringLiteral("</em>");
    case souligne: return QStringLiteral("</u>");
    case barre: return QStringLiteral("</s>");
    case code: return QStringLiteral("</code>");
    default: return QStringLiteral("</span>");
    }
}

QString imageHtml(const QTextImageFormat& image)
{
    QString sortie = QStringLiteral("<img src=\"%1\"").arg(echapper(image.name(), true));
    if (image.hasProperty(texteAlternatifImage))
        sortie += QStringLiteral(" alt=\"%1\"").arg(echapper(image.stringProperty(texteAlternatifImage), true));
    if (image.hasProperty(titreImage))
        sortie += QStringLiteral(" title=\"%1\"").arg(echapper(image.stringProperty(titreImage), true));
    if (image.hasProperty(QTextFormat::ImageWidth) && image.width() > 0)
        sortie += QStringLiteral(" width=\"%1\"").arg(nombre(image.width()));
    if (image.hasProperty(QTextFormat::ImageHeight) && image.height() > 0)
        sortie += QStringLiteral(" height=\"%1\"").arg(nombre(image.height()));
    if (!image.stringProperty(alignImage).isEmpty())
        sortie += QStringLiteral(" align=\"%1\"").arg(echapper(image.stringProperty(alignImage), true));
    return sortie + QLatin1Char('>');
}

QString contenuEnLigne(const QTextBlock& bloc)
{
    const QTextBlockFormat formatBloc = bloc.blockFormat();
    const bool dansTitre = formatBloc.headingLevel() > 0;
    const QTextBlockFormat::MarkerType marqueur = formatBloc.marker();
    bool premierFragment = true;
    QString sortie;
    QList<Balise> ouvertes;
    auto allerA = [&](const QList<Balise>& voulues) {
        qsizetype commun = 0;
        while (commun < ouvertes.size() && commun < voulues.size() && ouvertes.at(commun) == voulues.at(commun))
            ++commun;
        while (ouvertes.size() > commun)
            sortie += fermer(ouvertes.takeLast());
        for (qsizetype i = commun; i < voulues.size(); ++i) {
            sortie += ouvrir(voulues.at(i));
            ouvertes.append(voulues.at(i));
        }
    };
    for (auto it = bloc.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid())
            continue;
        const bool auDebut = premierFragment;
        premierFragment = false;
        const QTextCharFormat format = fragment.charFormat();
        if (format.objectType() == typeObjetOpaque) {
            // Its markup as read, unchanged, outside any tag of ours.
            allerA({});
            for (int i = 0; i < fragment.length(); ++i)
                sortie += format.stringProperty(sourceOpaque);
            continue;
        }
        allerA(balisesDe(format, dansTitre));
        if (format.isImageFormat()) {
            for (int i = 0; i < fragment.length(); ++i)
                sortie += imageHtml(format.toImageFormat());
            continue;
        }
        QString texte = fragment.text();
        if (marqueur != QTextBlockFormat::MarkerType::NoMarker && auDebut)
            texte.prepend(marqueur == QTextBlockFormat::MarkerType::Checked ? QStringLiteral("\u2611 ")
                                                                           : QStringLiteral("\u2610 "));
        sortie += echapper(texte);
    }
    allerA({});
    return sortie;
}

QString styleAlignement(const QTextBlock& bloc, bool dansCellule)
{
    const QTextBlockFormat format = bloc.blockFormat();
    if (!format.hasProperty(QTextFormat::BlockAlignment))
        return {};
    const QString alignement = texteAlignement(format.alignment());
    if (dansCellule && alignement == QLatin1String("left"))
        return {};
    return QStringLiteral(" style=\"text-align: %1;\"").arg(alignement);
}

class Ecrivain {
public:
    QString sortie;

    void ecrireSuite(QTextFrame::iterator it, bool dansCellule)
    {
        bool apresCadre = false;
        for (; !it.atEnd(); ++it) {
            if (QTextFrame* cadre = it.currentFrame()) {
                apresCadre = true;
                fermerListes();
                if (auto* tableau = qobject_cast<QTextTable*>(cadre))
                    ecrireTableau(tableau, dansCellule);
                else
                    ecrireSuite(cadre->begin(), dansCellule);
                continue;
            }
            // The document always holds a block before and after a table; empty, it is not the user's.
            const QTextBlock bloc = it.currentBlock();
            QTextFrame::iterator suivant = it;
            ++suivant;
            const bool avantCadre = !suivant.atEnd() && suivant.currentFrame() != nullptr;
            const bool blocDeSuite = (apresCadre || avantCadre) && bloc.text().isEmpty()
                                     && typeBloc(bloc) == TypeBloc::paragraphe
                                     && !bloc.blockFormat().hasProperty(QTextFormat::BlockAlignment);
            apresCadre = false;
            if (!blocDeSuite)
                ecrireBloc(bloc, dansCellule);
        }
        fermerListes();
    }

private:
    // A line break between two blocks of the page, and between the items of a list or the rows
    // of a table: the code view lays out a line at a time, and a description written on one
    // line takes it seconds. A browser shows nothing of it there. Cells stay on one line.
    void aLaLigne(bool dansCellule)
    {
        if (!dansCellule && !sortie.isEmpty() && !sortie.endsWith(QLatin1Char('\n')))
            sortie += QLatin1Char('\n');
    }

    struct ListeOuverte {
        const QTextList* liste;
        int retrait;
    };
    QList<ListeOuverte> _listes;

    void fermerListe()
    {
        const ListeOuverte derniere = _listes.takeLast();
        sortie += QStringLiteral("</li>");
        sortie += typeListe(derniere.liste) == TypeBloc::listeNumerotee ? QStringLiteral("</ol>") : QStringLiteral("</ul>");
    }

    void fermerListes()
    {
        while (!_listes.isEmpty())
            fermerListe();
    }

    static TypeBloc typeListe(const QTextList* liste)
    {
        return liste->format().style() == QTextListFormat::ListDecimal ? TypeBloc::listeNumerotee : TypeBloc::listePuces;
    }

    void ecrireElementListe(const QTextBlock& bloc, const QTextList* liste, bool dansCellule)
    {
        const int retrait = liste->format().indent();
        while (!_listes.isEmpty()
               && (_listes.last().retrait > retrait || (_listes.last().retrait == retrait && _listes.last().liste != liste)))
            fermerListe();
        if (_listes.isEmpty() || _listes.last().liste != liste) {
            if (_listes.isEmpty())
                aLaLigne(dansCellule);
            sortie += typeListe(liste) == TypeBloc::listeNumerotee ? QStringLiteral("<ol>") : QStringLiteral("<ul>");
            _listes.append({liste, retrait});
        } else {
            sortie += QStringLiteral("</li>");
            aLaLigne(dansCellule);
        }
        sortie += QStringLiteral("<li") + styleAlignement(bloc, dansCellule) + QLatin1Char('>');
        sortie += contenuEnLigne(bloc);
    }

    void ecrireBloc(const QTextBlock& bloc, bool dansCellule)
    {
        if (const QTextList* liste = bloc.textList()) {
            ecrireElementListe(bloc, liste, dansCellule);
            return;
        }
        fermerListes();
        aLaLigne(dansCellule);
        const QString style = styleAlignement(bloc, dansCellule);
        switch (typeBloc(bloc)) {
        case TypeBloc::separateur:
            sortie += QStringLiteral("<hr>");
            return;
        case TypeBloc::opaque:
            sortie += contenuEnLigne(bloc);
            return;
        case TypeBloc::titre:
            ecrireElement(QStringLiteral("h%1").arg(qBound(1, niveauTitre(bloc), 6)), style, bloc);
            return;
        case TypeBloc::citation:
            ecrireElement(QStringLiteral("blockquote"), style, bloc);
            return;
        default:
            ecrireElement(QStringLiteral("p"), style, bloc);
        }
    }

    void ecrireElement(const QString& balise, const QString& style, const QTextBlock& bloc)
    {
        sortie += QLatin1Char('<') + balise + style + QLatin1Char('>');
        sortie += contenuEnLigne(bloc);
        sortie += QStringLiteral("</") + balise + QLatin1Char('>');
    }

    void ecrireTableau(QTextTable* tableau, bool dansCellule)
    {
        aLaLigne(dansCellule);
        const QTextTableFormat format = tableau->format();
        const int bordure = format.intProperty(bordureTableHtml);
        sortie += bordure > 0 ? QStringLiteral("<table border=\"%1\">").arg(bordure) : QStringLiteral("<table>");
        for (int ligne = 0; ligne < tableau->rows(); ++ligne) {
            if (ligne > 0)
                aLaLigne(dansCellule);
            sortie += QStringLiteral("<tr>");
            for (int colonne = 0; colonne < tableau->columns(); ++colonne) {
                const QTextTableCell cellule = tableau->cellAt(ligne, colonne);
                if (cellule.row() != ligne || cellule.column() != colonne)
                    continue;
                ecrireCellule(cellule);
            }
            sortie += QStringLiteral("</tr>");
        }
        sortie += QStringLiteral("</table>");
    }

    void ecrireCellule(const QTextTableCell& cellule)
    {
        QString attributs;
        if (cellule.columnSpan() > 1)
            attributs += QStringLiteral(" colspan=\"%1\"").arg(cellule.columnSpan());
        if (cellule.rowSpan() > 1)
            attributs += QStringLiteral(" rowspan=\"%1\"").arg(cellule.rowSpan());
        QStringList styles;
        const QTextCharFormat format = cellule.format();
        if (format.hasProperty(QTextFormat::BackgroundBrush) && format.background().style() != Qt::NoBrush)
            styles << QStringLiteral("background-color: %1;").arg(format.background().color().name());
        const QTextBlock premier = cellule.firstCursorPosition().block();
        const QTextBlock dernier = cellule.lastCursorPosition().block();
        const bool unSeulParagraphe = premier == dernier && !premier.textList()
                                      && typeBloc(premier) == TypeBloc::paragraphe;
        if (unSeulParagraphe) {
            const QString alignement = styleAlignement(premier, true);
            if (!alignement.isEmpty())
                styles << texteAlignement(premier.blockFormat().alignment()).prepend(QStringLiteral("text-align: ")) + QLatin1Char(';');
        }
        if (!styles.isEmpty())
            attributs += QStringLiteral(" style=\"%1\"").arg(styles.join(QLatin1Char(' ')));
        sortie += QStringLiteral("<td%1>").arg(attributs);
        if (unSeulParagraphe) {
            sortie += contenuEnLigne(premier);
        } else {
            Ecrivain interieur;
            interieur.ecrireSuite(cellule.begin(), true);
            sortie += interieur.sortie;
        }
        sortie += QStringLiteral("</td>");
    }
};

} // namespace

QString ecrire(const QTextDocument& document)
{
    Ecrivain ecrivain;
    ecrivain.ecrireSuite(document.rootFrame()->begin(), false);
    return ecrivain.sortie;
}

} // namespace EcrivainHtml
