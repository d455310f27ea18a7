/*
 * Builds export bytes from a header and rows of texts, either as CSV in memory or as an XLSX
 * workbook that libxlsxwriter writes into a temporary folder and that is then read back. The
 * builders only return bytes; putting them on disk is a separate step that replaces the target in
 * one go. Writing a cell and measuring its length go through the same escaping, so a length
 * checked beforehand agrees with the text handed to the library. Errors from the folder, the
 * library or the files are raised as ErreurSimple.
 */
#include "services/utils/ecriture_export.h"

#include "config/exceptions.h"
#include "plateforme/traductions.h"

#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <algorithm>
#include <xlsxwriter.h>

namespace EcritureExport {

QString champCSV(const QString& texte)
{
    if (!texte.contains(u',') && !texte.contains(u'"') && !texte.contains(u'\n'))
        return texte;
    QString cite = texte;
    // Inner quotes are doubled before the outer pair is added, so a"b becomes "a""b"; in the other
    // order the outer pair would be doubled too.
    cite.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + cite + u'"';
}

QByteArray texteCSV(const QStringList& entetes, const QList<QStringList>& lignes)
{
    QString texte;
    const auto ajouterLigne = [&texte](const QStringList& champs) {
        for (qsizetype i = 0; i < champs.size(); ++i) {
            if (i > 0)
                texte.append(u',');
            texte.append(champCSV(champs.at(i)));
        }
        texte.append(u'\n');
    };
    ajouterLigne(entetes);
    for (const QStringList& ligne : lignes)
        ajouterLigne(ligne);
    return texte.toUtf8();
}

namespace {

// The text with the underscore of each literal "_xHHHH_" written "_x005F_": the format writes
// control characters that way, and a reader would otherwise turn the text itself into one.
// Overlapping ones ("_x0041_x0042_") each get theirs.
QString echapperMotifsXlsx(const QString& texte)
{
    if (!texte.contains(QLatin1String("_x")))
        return texte;
    const auto hexadecimal = [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    QString echappe;
    echappe.reserve(texte.size() + 14);
    for (qsizetype i = 0; i < texte.size(); ++i) {
        echappe.append(texte.at(i));
        // The pattern spans seven characters, its last one at i + 6; the size test must stay
        // before the at() calls, which need an index inside the text.
        if (texte.at(i) != u'_' || i + 6 >= texte.size() || texte.at(i + 1) != u'x' || texte.at(i + 6) != u'_')
            continue;
        const QStringView chiffres = QStringView(texte).mid(i + 2, 4);
        // The underscore is already copied, so "_x0041_" comes out as "_x005F_x0041_". The loop
        // still advances by one character, which lets a closing underscore open the next pattern.
        if (std::all_of(chiffres.begin(), chiffres.end(), hexadecimal))
            echappe.append(QLatin1String("x005F_"));
    }
    return echappe;
}

} // namespace

qsizetype longueurCelluleExcel(const QString& texte)
{
    const QString echappe = echapperMotifsXlsx(texte);
    // A character outside the basic plane takes two QChar but counts once here.
    return QStringView(echappe).toUcs4().size();
}

QByteArray classeurExcel(const QStringList& entetes, const QList<QStringList>& lignes)
{
    // Declared before the workbook guard, so it is destroyed after it: the folder is deleted only
    // once the workbook is closed.
    QTemporaryDir dossier;
    if (!dossier.isValid())
        throw ErreurSimple(dossier.errorString());
    const QByteArray chemin = QFile::encodeName(dossier.filePath(QStringLiteral("export.xlsx")));
    // The options hold a bare pointer into this array, so it must outlive the workbook.
    QByteArray dossierTemporaire = QFile::encodeName(dossier.path());
    lxw_workbook_options options{};
    options.tmpdir = dossierTemporaire.data();
    lxw_workbook* classeur = workbook_new_opt(chemin.constData(), &options);
    if (!classeur)
        throw ErreurSimple(QStringLiteral("classeur non créé"));
    // Closed on every path: it frees the workbook whether or not it is written.
    struct Fermeture {
        lxw_workbook* classeur;
        bool ferme = false;
        ~Fermeture()
        {
            if (!ferme)
                workbook_close(classeur);
        }
    } fermeture{classeur};

    lxw_worksheet* feuille = workbook_add_worksheet(classeur, "Données");
    lxw_format* enTete = workbook_add_format(classeur);
    if (!feuille || !enTete)
        throw ErreurSimple(QStringLiteral("feuille non créée"));
    format_set_bold(enTete);
    format_set_pattern(enTete, LXW_PATTERN_SOLID);
    format_set_bg_color(enTete, 0xD3D3D3);

    // The header row passes an empty identifier; a column past the headers is named by an empty
    // text, since value() tolerates the index.
    const auto ecrire = [&](lxw_row_t ligne, lxw_col_t colonne, const QString& texte, lxw_format* format,
                            const QString& identifiant) {
        const QByteArray utf8 = echapperMotifsXlsx(texte).toUtf8();
        const lxw_error erreur = worksheet_write_string(feuille, ligne, colonne, utf8.constData(), format);
        if (erreur == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED)
            throw ErreurSimple(traduire(QStringLiteral("erreurs.texte_trop_long_excel"),
                                        {{QStringLiteral("colonne"), entetes.value(colonne)},
                                         {QStringLiteral("id"), identifiant}}));
        if (erreur != LXW_NO_ERROR)
            throw ErreurSimple(QString::fromUtf8(lxw_strerror(erreur)));
    };
    for (qsizetype c = 0; c < entetes.size(); ++c)
        ecrire(0, static_cast<lxw_col_t>(c), entetes.at(c), enTete, QString());
    for (qsizetype l = 0; l < lignes.size(); ++l) {
        const QStringList& ligne = lignes.at(l);
        // value(0) gives an empty text for a row without cells, where at(0) would be out of range.
        const QString identifiant = ligne.value(0);
        for (qsizetype c = 0; c < ligne.size(); ++c)
            ecrire(static_cast<lxw_row_t>(l + 1), static_cast<lxw_col_t>(c), ligne.at(c), nullptr, identifiant);
    }
    // Set before the call: workbook_close frees the workbook even when it returns an error, and a
    // second close by the guard would touch freed memory.
    fermeture.ferme = true;
    const lxw_error fin = workbook_close(classeur);
    if (fin != LXW_NO_ERROR)
        throw ErreurSimple(QString::fromUtf8(lxw_strerror(fin)));
    // The library assembles the file while closing, so it can only be read from here on.
    QFile fichier(QFile::decodeName(chemin));
    if (!fichier.open(QIODevice::ReadOnly))
        throw ErreurSimple(fichier.errorString());
    QByteArray octets = fichier.readAll();
    if (octets.isEmpty())
        throw ErreurSimple(QStringLiteral("classeur vide"));
    return octets;
}

void ecrireFichier(const QString& chemin, const QByteArray& contenu)
{
    QSaveFile fichier(chemin);
    if (!fichier.open(QIODevice::WriteOnly))
        throw ErreurSimple(fichier.errorString());
    // A short or failed write skips the commit, and QSaveFile then leaves the previous file as it
    // was.
    if (fichier.write(contenu) != contenu.size() || !fichier.commit())
        throw ErreurSimple(fichier.errorString());
}

} // namespace EcritureExport
