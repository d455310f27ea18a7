/*
 * Groups the fixed texts of each export into one value, so that a call passes a single argument
 * instead of five strings. Each function builds its set at compile time from string literals, so
 * the pointers stay valid for the whole run and a copy costs five pointers. Nothing here
 * translates: the last three members are keys, to be looked up when the message is shown.
 */
#pragma once
// The texts of each screen's export feedback (HelperScreen::exporterAvecFeedback): the source
// and entity named in the log, the error, success and empty-list translation keys.
#include <QString>

struct ClesExport {
    // The functions below fill these members by position. All five have the same type, so a
    // changed order would still compile and swap the messages silently.
    const char* source;
    const char* entite;
    const char* cleErreur;
    const char* cleSucces;
    const char* cleListeVide;

    static constexpr ClesExport produits()
    {
        return {"ProduitsScreen", "produits", "produits.erreur_export", "produits.produits_exportes_succes",
                "produits.aucun_produit_exporter"};
    }
    // Same source and error key as the products; the entity and the two other keys tell the
    // exports apart.
    static constexpr ClesExport declinaisons()
    {
        return {"ProduitsScreen", "declinaisons", "produits.erreur_export", "produits.declinaisons_exportees_succes",
                "produits.aucune_declinaison_exporter"};
    }
    static constexpr ClesExport marques()
    {
        return {"MarquesScreen", "marques", "marques.messages.erreur_export", "marques.messages.marques_exportees_succes",
                "marques.messages.aucune_marque_exporter"};
    }
    static constexpr ClesExport fournisseurs()
    {
        return {"FournisseursScreen", "fournisseurs", "fournisseurs.erreur_export",
                "fournisseurs.fournisseurs_exportes_succes", "fournisseurs.aucun_fournisseur_exporter"};
    }
    // From here on the error key is the shared one under "commun", where the sets above use their
    // own screen's.
    static constexpr ClesExport categories()
    {
        return {"CategoriesScreen", "categories", "commun.erreur_export", "categories.messages.categories_exportees_succes",
                "categories.messages.aucune_categorie_exporter"};
    }
    static constexpr ClesExport groupesAttributs()
    {
        return {"AttributsScreen", "groupes_attributs", "commun.erreur_export", "attributs.messages.groupes_exportes_succes",
                "attributs.messages.aucun_groupe_exporter"};
    }
    static constexpr ClesExport valeursAttributs()
    {
        return {"AttributsScreen", "valeurs_attributs", "commun.erreur_export", "attributs.messages.valeurs_exportees_succes",
                "attributs.messages.aucune_valeur_exporter"};
    }
    // The entity says groups, while the success and empty-list keys speak of the characteristics
    // themselves.
    static constexpr ClesExport groupesCaracteristiques()
    {
        return {"CaracteristiquesScreen", "groupes_caracteristiques", "commun.erreur_export",
                "caracteristiques.messages.caracteristiques_exportees_succes",
                "caracteristiques.messages.aucune_caracteristique_exporter"};
    }
    static constexpr ClesExport valeursCaracteristiques()
    {
        return {"CaracteristiquesScreen", "valeurs_caracteristiques", "commun.erreur_export",
                "caracteristiques.messages.valeurs_exportees_succes", "caracteristiques.messages.aucune_valeur_exporter"};
    }
};
