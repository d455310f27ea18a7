#include "services/utils/analyse_fichier_import.h"

#include "config/exceptions.h"
#include "plateforme/traductions.h"
#include "services/utils/cellule_classeur.h"
#include "services/utils/lecture_csv.h"
#include "services/utils/lecture_xls.h"
#include "services/utils/lecture_xlsx.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace {

using LigneJournal = AnalyseImport::LigneJournal;

LigneJournal ligneCle(NiveauDebug niveau, QString cle, ParametresTraduction parametres = {},
                      std::optional<QString> erreur = std::nullopt)
{
    return {niveau, [cle = std::move(cle), parametres = std::move(parametres)] { return traduire(cle, parametres); },
            std::move(erreur)};
}

LigneJournal ligneTexte(NiveauDebug niveau, QString texte)
{
    return {niveau, [texte = std::move(texte)] { return texte; }, std::nullopt};
}

LigneJournal ligneSucces(QString format, qsizetype lignes, qsizetype colonnes)
{
    return {NiveauDebug::succes,
            [format = std::move(format), lignes, colonnes] {
                const QString partieLignes = traduire(QStringLiteral("import.parsing_reussi_lignes"),
                                                      {{QStringLiteral("count"), lignes}, {QStringLiteral("lignes"), lignes}});
                const QString partieColonnes =
                    traduire(QStringLiteral("import.parsing_reussi_colonnes"),
                             {{QStringLiteral("count"), colonnes}, {QStringLiteral("colonnes"), colonnes}});
                return traduire(QStringLiteral("import.parsing_reussi"),
                                {{QStringLiteral("format"), format},
                                 {QStringLiteral("partie_lignes"), partieLignes},
                                 {QStringLiteral("partie_colonnes"), partieColonnes}});
            },
            std::nullopt};
}

QString dossierDe(const QString& chemin)
{
    return QFileInfo(chemin).absolutePath();
}

QByteArray lireOctets(const QString& chemin)
{
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly))
        throw ErreurSimple(fichier.errorString());
    QByteArray octets = fichier.readAll();
    if (fichier.error() != QFileDevice::NoError)
        throw ErreurSimple(fichier.errorString());
    return octets;
}

// Headers and rows of the first sheet, as both spreadsheet readers build them. Nothing when
// the sheet has no row or no non-empty header (logged); `fallback` says which reader's lines.
std::optional<ResultatParsingImport> resultatDeFeuille(const FeuilleClasseur& feuille, const QString& chemin,
                                                       const QString& nomFichier, bool fallback,
                                                       QList<LigneJournal>& journal)
{
    if (fallback)
        journal.append(ligneTexte(NiveauDebug::debug, QStringLiteral("📂 Fallback - Feuille: %1, %2 lignes, %3 colonnes")
                                                          .arg(feuille.nom)
                                                          .arg(feuille.nombreLignes)
                                                          .arg(feuille.nombreColonnes)));
    else
        journal.append(ligneTexte(NiveauDebug::debug, QStringLiteral("📂 Nombre de lignes: %1").arg(feuille.nombreLignes)));
    if (feuille.nombreLignes == 0) {
        journal.append(ligneCle(NiveauDebug::avertissement, QStringLiteral("import.fichier_vide")));
        return std::nullopt;
    }

    // Header cells of the first row; an empty one is dropped with its column.
    QStringList entetes;
    QList<int> positions;
    const auto ligneEntete = feuille.lignes.find(0);
    if (!fallback)
        journal.append(ligneTexte(NiveauDebug::debug, QStringLiteral("📂 Cellules en-tête: %1").arg(feuille.nombreColonnes)));
    if (ligneEntete != feuille.lignes.end()) {
        for (const auto& [colonne, cellule] : ligneEntete->second) {
            const QString texte = cellule.versTexte();
            if (texte.isEmpty())
                continue;
            entetes.append(texte);
            positions.append(colonne);
        }
    }
    entetes = AnalyseFichierImport::deduquerColonnes(entetes);
    if (!fallback)
        journal.append(ligneTexte(NiveauDebug::debug, QStringLiteral("📂 Colonnes détectées: ") + entetes.join(QStringLiteral(", "))));
    if (entetes.isEmpty()) {
        journal.append(ligneCle(NiveauDebug::avertissement, QStringLiteral("import.entetes_vides")));
        return std::nullopt;
    }

    ResultatParsingImport resultat;
    resultat.colonnes = entetes;
    for (auto it = feuille.lignes.begin(); it != feuille.lignes.end(); ++it) {
        if (it->first == 0)
            continue;
        const auto& cellules = it->second;
        // Only the kept columns count: the cells of a column without header are never read.
        bool vide = true;
        for (const int position : positions) {
            const auto cellule = cellules.find(position);
            if (cellule != cellules.end() && !cellule->second.versTexte().isEmpty()) {
                vide = false;
                break;
            }
        }
        if (vide)
            continue;
        if ((resultat.lignes.size() + 1) * static_cast<qint64>(entetes.size()) > LimitesClasseur::cellulesResultatMax)
            throw ErreurSimple(QStringLiteral("feuille trop grande"));
        LigneFichierImport ligne;
        for (qsizetype i = 0; i < positions.size(); ++i) {
            const auto cellule = cellules.find(positions.at(i));
            ligne.inserer(entetes.at(i), AnalyseFichierImport::texteCellule(cellule == cellules.end() ? nullptr : &cellule->second));
        }
        if (!ligne.estVide())
            resultat.lignes.append(ligne);
    }
    resultat.nomFichier = nomFichier;
    resultat.format = QStringLiteral("xlsx");
    resultat.nombreLignes = resultat.lignes.size();
    resultat.dossier = dossierDe(chemin);
    journal.append(ligneSucces(fallback ? QStringLiteral("Excel (fallback)") : QStringLiteral("Excel"), resultat.nombreLignes,
                               resultat.colonnes.size()));
    return resultat;
}

AnalyseImport analyserExcelFallback(const QString& chemin, const QString& nomFichier, QList<LigneJournal> journal)
{
    AnalyseImport analyse;
    journal.append(ligneTexte(NiveauDebug::debug, QStringLiteral("📂 Lecture avec le lecteur de classeurs XLS: ") + chemin));
    try {
        const Classeur classeur = LectureXls::lire(chemin);
        if (classeur.nomsFeuilles.isEmpty() || !classeur.premiereFeuille) {
            journal.append(ligneCle(NiveauDebug::avertissement, QStringLiteral("import.fichier_vide")));
            analyse.lectureExcelEchouee = true;
        } else {
            analyse.resultat = resultatDeFeuille(*classeur.premiereFeuille, chemin, nomFichier, true, journal);
            analyse.lectureExcelEchouee = !analyse.resultat.has_value();
        }
    } catch (...) {
        const QString erreur = texteErreur(std::current_exception());
        journal.append(ligneCle(NiveauDebug::erreur, QStringLiteral("import.erreur_parsing_excel"),
                                {{QStringLiteral("details"), erreur}}, erreur));
        analyse.resultat.reset();
        analyse.lectureExcelEchouee = true;
    }
    analyse.journal = std::move(journal);
    return analyse;
}

} // namespace

namespace AnalyseFichierImport {

QString rogner(const QString& texte)
{
    const auto blanc = [](QChar c) { return c.isSpace() || c == QChar(0xFEFF); };
    qsizetype debut = 0;
    qsizetype fin = texte.size();
    while (debut < fin && blanc(texte.at(debut)))
        ++debut;
    while (fin > debut && blanc(texte.at(fin - 1)))
        --fin;
    return debut == 0 && fin == texte.size() ? texte : texte.mid(debut, fin - debut);
}

QStringList deduquerColonnes(const QStringList& colonnes)
{
    // A number that would give a header of the file, or one given earlier, is skipped: two
    // columns sharing a key would lose one column's values.
    const QSet<QString> originaux(colonnes.begin(), colonnes.end());
    QHash<QString, int> occurrences;
    QHash<QString, int> dernierNumero;
    QSet<QString> pris;
    QStringList resultat;
    resultat.reserve(colonnes.size());
    for (const QString& colonne : colonnes) {
        const int n = ++occurrences[colonne];
        QString texte = colonne;
        if (n > 1 || pris.contains(colonne)) {
            int numero = std::max(n, dernierNumero.value(colonne) + 1);
            while (true) {
                texte = colonne + QStringLiteral(" (") + QString::number(numero) + u')';
                if (!originaux.contains(texte) && !pris.contains(texte))
                    break;
                ++numero;
            }
            dernierNumero.insert(colonne, numero);
        }
        pris.insert(texte);
        resultat.append(texte);
    }
    return resultat;
}

QString texteCellule(const CelluleClasseur* cellule)
{
    return cellule ? cellule->versTexte() : QString();
}

AnalyseImport analyserCSV(const QString& chemin, const QString& nomFichier)
{
    AnalyseImport analyse;
    try {
        const QString contenu = LectureCsv::decoderUtf8(lireOctets(chemin));
        const QChar delimiteur = LectureCsv::detecterDelimiteur(contenu);
        const QList<QStringList> lignes = LectureCsv::decouper(contenu, delimiteur);
        if (lignes.isEmpty()) {
            analyse.journal.append(ligneCle(NiveauDebug::avertissement, QStringLiteral("import.fichier_vide")));
            return analyse;
        }
        QStringList entetes;
        for (const QString& entete : lignes.constFirst())
            entetes.append(rogner(entete));
        entetes = deduquerColonnes(entetes);

        ResultatParsingImport resultat;
        resultat.colonnes = entetes;
        for (qsizetype i = 1; i < lignes.size(); ++i) {
            const QStringList& champs = lignes.at(i);
            QStringList rognes;
            bool vide = true;
            for (const QString& champ : champs) {
                rognes.append(rogner(champ));
                vide = vide && rognes.constLast().isEmpty();
            }
            if (vide)
                continue;
            LigneFichierImport ligne;
            const qsizetype n = std::min(entetes.size(), rognes.size());
            for (qsizetype j = 0; j < n; ++j)
                ligne.inserer(entetes.at(j), rognes.at(j));
            resultat.lignes.append(ligne);
        }
        resultat.nomFichier = nomFichier;
        resultat.format = QStringLiteral("csv");
        resultat.nombreLignes = resultat.lignes.size();
        resultat.dossier = dossierDe(chemin);
        analyse.journal.append(ligneSucces(QStringLiteral("CSV"), resultat.nombreLignes, resultat.colonnes.size()));
        analyse.resultat = std::move(resultat);
    } catch (...) {
        const QString erreur = texteErreur(std::current_exception());
        analyse.journal.append(ligneCle(NiveauDebug::erreur, QStringLiteral("import.erreur_parsing_csv"),
                                        {{QStringLiteral("details"), erreur}}, erreur));
        analyse.resultat.reset();
    }
    return analyse;
}

AnalyseImport analyserExcel(const QString& chemin, const QString& nomFichier)
{
    QList<LigneJournal> journal;
    journal.append(ligneTexte(NiveauDebug::debug, QStringLiteral("📂 Lecture fichier Excel: ") + chemin));
    try {
        const QByteArray octets = lireOctets(chemin);
        journal.append(ligneTexte(NiveauDebug::debug, QStringLiteral("📂 Fichier lu: %1 bytes").arg(octets.size())));
        const Classeur classeur = LectureXlsx::lire(octets);
        journal.append(ligneTexte(NiveauDebug::debug,
                                  QStringLiteral("📂 Feuilles trouvées: ") + classeur.nomsFeuilles.join(QStringLiteral(", "))));
        AnalyseImport analyse;
        if (classeur.nomsFeuilles.isEmpty()) {
            journal.append(ligneCle(NiveauDebug::avertissement, QStringLiteral("import.fichier_vide")));
        } else {
            journal.append(ligneTexte(NiveauDebug::debug,
                                      QStringLiteral("📂 Feuille sélectionnée: ") + classeur.nomsFeuilles.constFirst()));
            if (!classeur.premiereFeuille)
                journal.append(ligneTexte(NiveauDebug::avertissement, QStringLiteral("📂 Feuille null")));
            else
                analyse.resultat = resultatDeFeuille(*classeur.premiereFeuille, chemin, nomFichier, false, journal);
        }
        analyse.journal = std::move(journal);
        return analyse;
    } catch (...) {
        const QString erreur = texteErreur(std::current_exception());
        journal.append(ligneTexte(NiveauDebug::avertissement,
                                  QStringLiteral("📂 Parsing Excel échoué, tentative avec parser alternatif...")));
        journal.append(ligneTexte(NiveauDebug::debug, QStringLiteral("📂 Erreur initiale: ") + erreur));
        return analyserExcelFallback(chemin, nomFichier, std::move(journal));
    }
}

} // namespace AnalyseFichierImport
