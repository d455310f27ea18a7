/*
 * Holds the SQL schema of the local SQLite database as text and hands it out; nothing here opens a
 * database or runs a statement. The table constants and the index() helper supply the pieces,
 * small functions join them into lists in running order, and etapesCreation() gathers those lists
 * into named steps. The steps must run in list order, because some index tables that an earlier
 * step creates. Two functions return ALTER TABLE statements for files whose tables already exist:
 * IF NOT EXISTS skips such a table whole, so a column added to a constant here reaches those files
 * only through an ALTER TABLE of its own.
 */
#include "donnees/workers/sqlite/schema_sqlite.h"

namespace schema_sqlite {

namespace {

// Builds one plain, non-unique index statement. SQLite keeps index names in one namespace for the
// whole database, not per table, and IF NOT EXISTS compares names only. A name already taken by an
// index on another table therefore makes the statement do nothing, without an error, and the new
// table stays without its index; this is why id_lang, id_lang_feat and id_lang_attr are spelled
// differently.
QString index(const char* nom, const char* table, const char* colonnes)
{
    // The three texts go in as they are, with no quoting, so a name that is an SQL keyword must
    // arrive already quoted, as "from" and "to" do for ps_specific_price. The arguments are passed
    // in one arg() call, which replaces the markers in a single pass. Example: idx_lang_active,
    // ps_lang and active give CREATE INDEX IF NOT EXISTS idx_lang_active ON ps_lang (active).
    return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
        .arg(QLatin1String(nom), QLatin1String(table), QLatin1String(colonnes));
}

// ---------------------------------------------------------------------------------------------
// Products, with the attribute and feature tables.

const char* const tableProduit = R"(CREATE TABLE IF NOT EXISTS ps_product (
  id_product INTEGER PRIMARY KEY,
  id_supplier INTEGER,
  id_manufacturer INTEGER,
  id_category_default INTEGER,
  id_shop_default INTEGER NOT NULL DEFAULT 1,
  id_tax_rules_group INTEGER NOT NULL DEFAULT 0,
  on_sale INTEGER NOT NULL DEFAULT 0,
  online_only INTEGER NOT NULL DEFAULT 0,
  ean13 TEXT,
  isbn TEXT,
  upc TEXT,
  ecotax REAL NOT NULL DEFAULT 0.0,
  quantity INTEGER NOT NULL DEFAULT 0,
  minimal_quantity INTEGER NOT NULL DEFAULT 1,
  low_stock_threshold INTEGER,
  low_stock_alert INTEGER NOT NULL DEFAULT 0,
  price REAL NOT NULL DEFAULT 0.0,
  wholesale_price REAL NOT NULL DEFAULT 0.0,
  unity TEXT,
  unit_price_ratio REAL NOT NULL DEFAULT 0.0,
  additional_shipping_cost REAL NOT NULL DEFAULT 0.0,
  reference TEXT,
  supplier_reference TEXT,
  location TEXT,
  width REAL NOT NULL DEFAULT 0.0,
  height REAL NOT NULL DEFAULT 0.0,
  depth REAL NOT NULL DEFAULT 0.0,
  weight REAL NOT NULL DEFAULT 0.0,
  out_of_stock INTEGER NOT NULL DEFAULT 2,
  additional_delivery_times INTEGER NOT NULL DEFAULT 1,
  quantity_discount INTEGER DEFAULT 0,
  customizable INTEGER NOT NULL DEFAULT 0,
  uploadable_files INTEGER NOT NULL DEFAULT 0,
  text_fields INTEGER NOT NULL DEFAULT 0,
  active INTEGER NOT NULL DEFAULT 0,
  redirect_type TEXT NOT NULL DEFAULT '',
  id_type_redirected INTEGER NOT NULL DEFAULT 0,
  available_for_order INTEGER NOT NULL DEFAULT 1,
  available_date TEXT,
  show_condition INTEGER NOT NULL DEFAULT 0,
  condition TEXT NOT NULL DEFAULT 'new',
  show_price INTEGER NOT NULL DEFAULT 1,
  indexed INTEGER NOT NULL DEFAULT 0,
  visibility TEXT NOT NULL DEFAULT 'both',
  cache_is_pack INTEGER NOT NULL DEFAULT 0,
  cache_has_attachments INTEGER NOT NULL DEFAULT 0,
  is_virtual INTEGER NOT NULL DEFAULT 0,
  cache_default_attribute INTEGER,
  date_add TEXT NOT NULL,
  date_upd TEXT NOT NULL,
  advanced_stock_management INTEGER NOT NULL DEFAULT 0,
  pack_stock_type INTEGER NOT NULL DEFAULT 3,
  state INTEGER NOT NULL DEFAULT 1
))";

// The texts are kept per product, shop and language: a product sold in 2 shops with 3 languages
// takes up to 6 rows. An insert that leaves out id_shop lands on shop 1, and conflicts with that
// shop's row if there is one. The text columns accept NULL, so a row can be created from its key
// columns alone.
const char* const tableProduitLang = R"(CREATE TABLE IF NOT EXISTS ps_product_lang (
  id_product INTEGER NOT NULL,
  id_shop INTEGER NOT NULL DEFAULT 1,
  id_lang INTEGER NOT NULL,
  description TEXT,
  description_short TEXT,
  link_rewrite TEXT,
  meta_description TEXT,
  meta_keywords TEXT,
  meta_title TEXT,
  name TEXT,
  available_now TEXT,
  available_later TEXT,
  delivery_in_stock TEXT,
  delivery_out_stock TEXT,
  PRIMARY KEY (id_product, id_shop, id_lang)
))";

// The position belongs to the pair, so the same product can stand first in one category and tenth
// in another. The key admits a product once per category; writing the pair again conflicts instead
// of adding a second row.
const char* const tableCategorieProduit = R"(CREATE TABLE IF NOT EXISTS ps_category_product (
  id_category INTEGER NOT NULL,
  id_product INTEGER NOT NULL,
  position INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (id_category, id_product)
))";

// As an INTEGER PRIMARY KEY, id_product_attribute is SQLite's own row id: an insert that omits it
// or passes NULL does not fail but receives a number chosen by SQLite. Code that copies a row from
// elsewhere must therefore give the id explicitly, or the links in
// ps_product_attribute_combination and ps_product_attribute_image will point to another id.
const char* const tableDeclinaison = R"(CREATE TABLE IF NOT EXISTS ps_product_attribute (
  id_product_attribute INTEGER PRIMARY KEY,
  id_product INTEGER NOT NULL,
  reference TEXT,
  supplier_reference TEXT,
  location TEXT,
  ean13 TEXT,
  isbn TEXT,
  upc TEXT,
  mpn TEXT,
  wholesale_price REAL NOT NULL DEFAULT 0.0,
  price REAL NOT NULL DEFAULT 0.0,
  ecotax REAL NOT NULL DEFAULT 0.0,
  quantity INTEGER NOT NULL DEFAULT 0,
  weight REAL NOT NULL DEFAULT 0.0,
  unit_price_impact REAL NOT NULL DEFAULT 0.0,
  default_on INTEGER,
  minimal_quantity INTEGER NOT NULL DEFAULT 1,
  low_stock_threshold INTEGER,
  low_stock_alert INTEGER NOT NULL DEFAULT 0,
  available_date TEXT
))";

// The value is outside the key, so a product holds one value per feature. With (feature 3, product
// 10, value 21) stored, a plain insert of (3, 10, 22) fails, INSERT OR IGNORE keeps 21 and INSERT
// OR REPLACE leaves 22. Keeping several values per feature would need id_feature_value in the key.
const char* const tableCaracteristiqueProduit = R"(CREATE TABLE IF NOT EXISTS ps_feature_product (
  id_feature INTEGER NOT NULL,
  id_product INTEGER NOT NULL,
  id_feature_value INTEGER NOT NULL,
  PRIMARY KEY (id_feature, id_product)
))";

// The row carries no label: the names are in ps_feature_lang, one per language, so a feature
// without a translation row still exists here and a query that must list it needs an outer join.
const char* const tableCaracteristique = R"(CREATE TABLE IF NOT EXISTS ps_feature (
  id_feature INTEGER PRIMARY KEY,
  position INTEGER NOT NULL DEFAULT 0
))";

// No foreign key ties a name to its feature, so the two tables can be filled in either order, and
// deleting a feature leaves its names behind unless the same code deletes them too.
const char* const tableCaracteristiqueLang = R"(CREATE TABLE IF NOT EXISTS ps_feature_lang (
  id_feature INTEGER NOT NULL,
  id_lang INTEGER NOT NULL,
  name TEXT,
  PRIMARY KEY (id_feature, id_lang)
))";

// Each value belongs to one feature through id_feature. ps_feature_product stores both ids side by
// side, and no constraint checks that they agree, so code that changes a product's feature value
// has to write a matching pair.
const char* const tableValeurCaracteristique = R"(CREATE TABLE IF NOT EXISTS ps_feature_value (
  id_feature_value INTEGER PRIMARY KEY,
  id_feature INTEGER NOT NULL,
  custom INTEGER
))";

// The displayed text of a value, one row per language. It hangs on the value and not on the
// product, so editing it changes what is shown for every product that uses the same
// id_feature_value.
const char* const tableValeurCaracteristiqueLang = R"(CREATE TABLE IF NOT EXISTS ps_feature_value_lang (
  id_feature_value INTEGER NOT NULL,
  id_lang INTEGER NOT NULL,
  value TEXT,
  PRIMARY KEY (id_feature_value, id_lang)
))";

// The group is a plain required column with no foreign key and no default: an insert without
// id_attribute_group fails, but one that names an unknown group is accepted.
const char* const tableAttribut = R"(CREATE TABLE IF NOT EXISTS ps_attribute (
  id_attribute INTEGER PRIMARY KEY,
  id_attribute_group INTEGER NOT NULL,
  color TEXT,
  position INTEGER NOT NULL DEFAULT 0
))";

// The key begins with id_attribute, so it already serves the search for one attribute's names; a
// search by language alone cannot use it and relies on the separate index on id_lang.
const char* const tableAttributLang = R"(CREATE TABLE IF NOT EXISTS ps_attribute_lang (
  id_attribute INTEGER NOT NULL,
  id_lang INTEGER NOT NULL,
  name TEXT,
  PRIMARY KEY (id_attribute, id_lang)
))";

// An insert that gives only the id produces a group of type 'select' at position 0 with
// is_color_group at 0. Its names come from ps_attribute_group_lang.
const char* const tableGroupeAttributs = R"(CREATE TABLE IF NOT EXISTS ps_attribute_group (
  id_attribute_group INTEGER PRIMARY KEY,
  is_color_group INTEGER NOT NULL DEFAULT 0,
  group_type TEXT NOT NULL DEFAULT 'select',
  position INTEGER NOT NULL DEFAULT 0
))";

// Two separate texts per language, name and public_name. Both accept NULL and neither is filled
// from the other, so a reader has to deal with either one being absent.
const char* const tableGroupeAttributsLang = R"(CREATE TABLE IF NOT EXISTS ps_attribute_group_lang (
  id_attribute_group INTEGER NOT NULL,
  id_lang INTEGER NOT NULL,
  name TEXT,
  public_name TEXT,
  PRIMARY KEY (id_attribute_group, id_lang)
))";

// One row per attribute of a combination: combination 7 made of attributes 3 and 5 is stored as
// (3, 7) and (5, 7). The key starts with id_attribute, so the common question of which attributes
// make up combination 7 is answered through the separate index on id_product_attribute.
const char* const tableCombinaison = R"(CREATE TABLE IF NOT EXISTS ps_product_attribute_combination (
  id_attribute INTEGER NOT NULL,
  id_product_attribute INTEGER NOT NULL,
  PRIMARY KEY (id_attribute, id_product_attribute)
))";

// Per-shop values of columns that also exist in ps_product; no trigger copies one to the other, so
// an edit meant for both needs two updates. The defaults differ too: active is 1 here but 0 in
// ps_product, so rows inserted without that column disagree. The foreign key matters only on
// connections that turn foreign_keys on, since SQLite leaves it off by default; it then refuses a
// shop row whose product is not stored yet.
const char* const tableProduitBoutique = R"(CREATE TABLE IF NOT EXISTS ps_product_shop (
  id_product INTEGER NOT NULL,
  id_shop INTEGER NOT NULL DEFAULT 1,
  active INTEGER NOT NULL DEFAULT 1,
  visibility TEXT NOT NULL DEFAULT 'both',
  available_for_order INTEGER NOT NULL DEFAULT 1,
  show_price INTEGER NOT NULL DEFAULT 1,
  online_only INTEGER NOT NULL DEFAULT 0,
  price REAL NOT NULL DEFAULT 0,
  wholesale_price REAL NOT NULL DEFAULT 0,
  id_tax_rules_group INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (id_product, id_shop),
  FOREIGN KEY (id_product) REFERENCES ps_product(id_product)
))";

// The UNIQUE group, not the id, identifies a stock line: (product 10, attribute 0, shop 1, group
// 0) and (10, 4, 1, 0) are two lines, and a second copy of either conflicts. Its four columns are
// NOT NULL because SQLite treats NULLs as different from one another in a UNIQUE constraint, which
// would let duplicates through. INSERT OR REPLACE without an id removes the conflicting line and
// creates one with a new id_stock_available, so that id should not be kept as a lasting reference.
const char* const tableStock = R"(CREATE TABLE IF NOT EXISTS ps_stock_available (
  id_stock_available INTEGER PRIMARY KEY AUTOINCREMENT,
  id_product INTEGER NOT NULL,
  id_product_attribute INTEGER NOT NULL DEFAULT 0,
  id_shop INTEGER NOT NULL DEFAULT 1,
  id_shop_group INTEGER NOT NULL DEFAULT 0,
  quantity INTEGER NOT NULL DEFAULT 0,
  depends_on_stock INTEGER NOT NULL DEFAULT 0,
  out_of_stock INTEGER NOT NULL DEFAULT 2,
  location TEXT DEFAULT '',
  UNIQUE (id_product, id_product_attribute, id_shop, id_shop_group)
))";

// Also creates the base attribute and feature tables, not only the product ones.
// instructionsAttributs() and instructionsCaracteristiques() add indexes to those tables, so this
// list has to run before theirs.
QStringList instructionsProduits()
{
    // Each table comes before its own indexes, since CREATE INDEX fails on a table that does not
    // exist, with or without IF NOT EXISTS. The name "indexed" is quoted because INDEXED is an
    // SQLite keyword. In the two-column indexes the first column is the one to filter on: "state,
    // date_upd" finds the products of one state already sorted by update date, but does not help a
    // search on date_upd alone.
    return {
        tableProduit,
        index("product_supplier", "ps_product", "id_supplier"),
        index("product_manufacturer", "ps_product", "id_manufacturer, id_product"),
        index("id_category_default", "ps_product", "id_category_default"),
        index("\"indexed\"", "ps_product", "\"indexed\""),
        index("date_add", "ps_product", "date_add"),
        index("state", "ps_product", "state, date_upd"),
        tableProduitLang,
        index("id_product_lang", "ps_product_lang", "id_product"),
        index("id_lang", "ps_product_lang", "id_lang"),
        index("name", "ps_product_lang", "name"),
        tableCategorieProduit,
        index("id_product_cat", "ps_category_product", "id_product"),
        index("id_category_prod", "ps_category_product", "id_category"),
        tableDeclinaison,
        index("product_attribute_product", "ps_product_attribute", "id_product"),
        index("reference_att", "ps_product_attribute", "reference"),
        tableCaracteristiqueProduit,
        index("id_feature_prod", "ps_feature_product", "id_feature"),
        index("id_product_feat", "ps_feature_product", "id_product"),
        tableCaracteristique,
        tableCaracteristiqueLang,
        index("id_feature_lang", "ps_feature_lang", "id_feature"),
        index("id_lang_feat", "ps_feature_lang", "id_lang"),
        tableValeurCaracteristique,
        index("id_feature_val", "ps_feature_value", "id_feature"),
        tableValeurCaracteristiqueLang,
        index("id_feature_value_lang", "ps_feature_value_lang", "id_feature_value"),
        index("id_lang_feat_val", "ps_feature_value_lang", "id_lang"),
        tableAttribut,
        index("id_attribute_group", "ps_attribute", "id_attribute_group"),
        tableAttributLang,
        index("id_attribute_lang", "ps_attribute_lang", "id_attribute"),
        index("id_lang_attr", "ps_attribute_lang", "id_lang"),
        tableGroupeAttributs,
        tableGroupeAttributsLang,
        index("id_attribute_group_lang", "ps_attribute_group_lang", "id_attribute_group"),
        index("id_lang_attr_group", "ps_attribute_group_lang", "id_lang"),
        tableCombinaison,
        index("id_product_attribute_comb", "ps_product_attribute_combination", "id_product_attribute"),
        index("id_attribute_comb", "ps_product_attribute_combination", "id_attribute"),
        tableProduitBoutique,
        index("idx_product_shop_product", "ps_product_shop", "id_product"),
        index("idx_product_shop_shop", "ps_product_shop", "id_shop"),
        index("idx_product_shop_active", "ps_product_shop", "active"),
        tableStock,
        index("idx_stock_product", "ps_stock_available", "id_product"),
        index("idx_stock_product_attribute", "ps_stock_available", "id_product_attribute"),
        index("idx_stock_shop", "ps_stock_available", "id_shop"),
    };
}

// ---------------------------------------------------------------------------------------------
// Categories and image types.

const char* const tableCategorie = R"(CREATE TABLE IF NOT EXISTS ps_category (
  id_category INTEGER PRIMARY KEY,
  id_parent INTEGER NOT NULL DEFAULT 0,
  id_shop_default INTEGER NOT NULL DEFAULT 1,
  level_depth INTEGER NOT NULL DEFAULT 0,
  nleft INTEGER NOT NULL DEFAULT 0,
  nright INTEGER NOT NULL DEFAULT 0,
  active INTEGER NOT NULL DEFAULT 1,
  date_add TEXT NOT NULL,
  date_upd TEXT NOT NULL,
  position INTEGER NOT NULL DEFAULT 0,
  is_root_category INTEGER NOT NULL DEFAULT 0,
  url_image_locale TEXT,
  nombre_produits INTEGER NOT NULL DEFAULT 0,
  est_developpee INTEGER NOT NULL DEFAULT 0,
  FOREIGN KEY (id_parent) REFERENCES ps_category(id_category)
))";

// Unlike the product texts, name and link_rewrite are NOT NULL without a default. A row built from
// its keys alone is refused, and INSERT OR IGNORE hides that refusal: no row appears and the
// update that follows changes nothing. An empty translation must therefore carry "" in these
// columns, as the empty row described for ligneTraductionVide does.
const char* const tableCategorieLang = R"(CREATE TABLE IF NOT EXISTS ps_category_lang (
  id_category INTEGER NOT NULL,
  id_shop INTEGER NOT NULL DEFAULT 1,
  id_lang INTEGER NOT NULL,
  name TEXT NOT NULL,
  description TEXT,
  link_rewrite TEXT NOT NULL,
  meta_title TEXT,
  meta_keywords TEXT,
  meta_description TEXT,
  PRIMARY KEY (id_category, id_shop, id_lang),
  FOREIGN KEY (id_category) REFERENCES ps_category(id_category)
))";

// One row describes a format's size, and the five columns that follow say which kinds of entity
// use it. They are independent, so a format can serve products and categories at once. Width and
// height have no default and must be given.
const char* const tableTypeImage = R"(CREATE TABLE IF NOT EXISTS ps_image_type (
  id_image_type INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  width INTEGER NOT NULL,
  height INTEGER NOT NULL,
  products INTEGER NOT NULL DEFAULT 0,
  categories INTEGER NOT NULL DEFAULT 0,
  manufacturers INTEGER NOT NULL DEFAULT 0,
  suppliers INTEGER NOT NULL DEFAULT 0,
  stores INTEGER NOT NULL DEFAULT 0
))";

// The position is stored per shop here, beside the single position of ps_category. The two are
// independent columns, so reordering a shop's categories does not move the general order, nor the
// reverse.
const char* const tableCategorieBoutique = R"(CREATE TABLE IF NOT EXISTS ps_category_shop (
  id_category INTEGER NOT NULL,
  id_shop INTEGER NOT NULL DEFAULT 1,
  position INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (id_category, id_shop),
  FOREIGN KEY (id_category) REFERENCES ps_category(id_category)
))";

// One row per category records when it was last loaded and which parts came with it. The has_
// columns start at 0, so a part counts as not loaded until the writer says otherwise. INSERT OR
// REPLACE puts back the default of each column it leaves out: a replacement that sets only
// has_images also returns has_stock to 0. last_sync_timestamp has no default and must be in every
// insert.
const char* const tableChargementCategories = R"(CREATE TABLE IF NOT EXISTS ps_category_sync_status (
  id_category INTEGER PRIMARY KEY,
  last_sync_timestamp INTEGER NOT NULL,
  sync_mode TEXT NOT NULL DEFAULT 'api',
  has_categories INTEGER NOT NULL DEFAULT 0,
  has_images INTEGER NOT NULL DEFAULT 0,
  has_attributes INTEGER NOT NULL DEFAULT 0,
  has_features INTEGER NOT NULL DEFAULT 0,
  has_stock INTEGER NOT NULL DEFAULT 0
))";

// Covers the category tables and also ps_image_type, which has no link to them except its
// categories column. None of these statements touches a table from another step, so this list does
// not depend on the products step.
QStringList instructionsCategories()
{
    // nleft and nright each have their own index for range searches over the tree: a branch is the
    // set of rows whose nleft lies between its root's nleft and nright. With a root at 4 and 11, a
    // category whose nleft is 6 is inside and one at 12 is outside.
    return {
        tableCategorie,
        index("idx_category_parent", "ps_category", "id_parent"),
        index("idx_category_nleft", "ps_category", "nleft"),
        index("idx_category_nright", "ps_category", "nright"),
        index("idx_category_active", "ps_category", "active"),
        tableCategorieLang,
        index("idx_category_lang_category", "ps_category_lang", "id_category"),
        index("idx_category_lang_lang", "ps_category_lang", "id_lang"),
        tableTypeImage,
        index("idx_image_type_categories", "ps_image_type", "categories"),
        tableCategorieBoutique,
        index("idx_category_shop_category", "ps_category_shop", "id_category"),
        index("idx_category_shop_shop", "ps_category_shop", "id_shop"),
        index("idx_category_shop_position", "ps_category_shop", "position"),
        tableChargementCategories,
        index("idx_category_sync_timestamp", "ps_category_sync_status", "last_sync_timestamp"),
    };
}

// ---------------------------------------------------------------------------------------------
// Languages, shops, tax rule groups.

const char* const tableLangue = R"(CREATE TABLE IF NOT EXISTS ps_lang (
  id_lang INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  active INTEGER NOT NULL DEFAULT 1,
  iso_code TEXT NOT NULL,
  language_code TEXT NOT NULL,
  locale TEXT NOT NULL,
  date_format_lite TEXT NOT NULL,
  date_format_full TEXT NOT NULL,
  is_rtl INTEGER NOT NULL DEFAULT 0
))";

// id_shop_group defaults to 1, but no table of groups exists in this schema, so the number is only
// a label for grouping rows and cannot be joined to a name.
const char* const tableBoutique = R"(CREATE TABLE IF NOT EXISTS ps_shop (
  id_shop INTEGER PRIMARY KEY,
  id_shop_group INTEGER NOT NULL DEFAULT 1,
  name TEXT NOT NULL,
  active INTEGER NOT NULL DEFAULT 1
))";

// taux accepts NULL, which keeps a group with no stored rate apart from a group whose rate is 0.0;
// code that reads it has to test for NULL before it computes a price. date_upd may be NULL as
// well, whereas date_add is required.
const char* const tableGroupeTaxes = R"(CREATE TABLE IF NOT EXISTS ps_tax_rules_group (
  id_tax_rules_group INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  active INTEGER NOT NULL DEFAULT 1,
  taux REAL,
  date_add TEXT NOT NULL,
  date_upd TEXT
))";

// ---------------------------------------------------------------------------------------------
// Brands.

const char* const tableMarque = R"(CREATE TABLE IF NOT EXISTS ps_manufacturer (
  id_manufacturer INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  date_add TEXT NOT NULL DEFAULT '',
  date_upd TEXT NOT NULL DEFAULT '',
  active INTEGER DEFAULT 1,
  is_complete INTEGER NOT NULL DEFAULT 0
))";

// The key has no shop column, unlike the product and category texts: a brand has one text per
// language, shared by all its shops. Passing a shop id to code written for this table would find
// no column to match.
const char* const tableMarqueLang = R"(CREATE TABLE IF NOT EXISTS ps_manufacturer_lang (
  id_manufacturer INTEGER NOT NULL,
  id_lang INTEGER NOT NULL,
  description TEXT,
  short_description TEXT,
  meta_title TEXT,
  meta_keywords TEXT,
  meta_description TEXT,
  PRIMARY KEY (id_manufacturer, id_lang),
  FOREIGN KEY (id_manufacturer) REFERENCES ps_manufacturer(id_manufacturer)
))";

// A pure link table: the presence of a row means the brand is in that shop, so removing it from a
// shop is a DELETE and not a flag. The key makes a repeated shop id fail on a plain INSERT.
const char* const tableMarqueBoutique = R"(CREATE TABLE IF NOT EXISTS ps_manufacturer_shop (
  id_manufacturer INTEGER NOT NULL,
  id_shop INTEGER NOT NULL DEFAULT 1,
  PRIMARY KEY (id_manufacturer, id_shop),
  FOREIGN KEY (id_manufacturer) REFERENCES ps_manufacturer(id_manufacturer)
))";

// ---------------------------------------------------------------------------------------------
// Suppliers, addresses, countries.

const char* const tableFournisseur = R"(CREATE TABLE IF NOT EXISTS ps_supplier (
  id_supplier INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  date_add TEXT NOT NULL DEFAULT '',
  date_upd TEXT NOT NULL DEFAULT '',
  active INTEGER DEFAULT 1,
  is_complete INTEGER NOT NULL DEFAULT 0
))";

// Same layout as the brand texts minus short_description. Code shared between the two has to take
// its column list from the table it writes, or the statement fails on the unknown column.
const char* const tableFournisseurLang = R"(CREATE TABLE IF NOT EXISTS ps_supplier_lang (
  id_supplier INTEGER NOT NULL,
  id_lang INTEGER NOT NULL,
  description TEXT,
  meta_title TEXT,
  meta_keywords TEXT,
  meta_description TEXT,
  PRIMARY KEY (id_supplier, id_lang),
  FOREIGN KEY (id_supplier) REFERENCES ps_supplier(id_supplier)
))";

// With foreign_keys on, the supplier row has to be written before its shop rows and deleted after
// them, as the constraint declares no ON DELETE action and so nothing is removed in cascade.
const char* const tableFournisseurBoutique = R"(CREATE TABLE IF NOT EXISTS ps_supplier_shop (
  id_supplier INTEGER NOT NULL,
  id_shop INTEGER NOT NULL DEFAULT 1,
  PRIMARY KEY (id_supplier, id_shop),
  FOREIGN KEY (id_supplier) REFERENCES ps_supplier(id_supplier)
))";

// One table serves customers, brands, suppliers and warehouses: the matching id column names the
// owner and the others stay at their default 0. A search for one owner must therefore never be run
// with id 0, which would match the addresses of all the other kinds. No foreign key is declared,
// so addresses can be stored before their country or owner. deleted is a flag, so rows stay in the
// table and queries have to filter on it.
const char* const tableAdresse = R"(CREATE TABLE IF NOT EXISTS ps_address (
  id_address INTEGER PRIMARY KEY,
  id_country INTEGER NOT NULL DEFAULT 0,
  id_state INTEGER DEFAULT NULL,
  id_customer INTEGER NOT NULL DEFAULT 0,
  id_manufacturer INTEGER NOT NULL DEFAULT 0,
  id_supplier INTEGER NOT NULL DEFAULT 0,
  id_warehouse INTEGER NOT NULL DEFAULT 0,
  alias TEXT NOT NULL,
  company TEXT DEFAULT NULL,
  lastname TEXT NOT NULL,
  firstname TEXT NOT NULL,
  address1 TEXT NOT NULL,
  address2 TEXT DEFAULT NULL,
  postcode TEXT DEFAULT NULL,
  city TEXT NOT NULL,
  other TEXT DEFAULT NULL,
  phone TEXT DEFAULT NULL,
  phone_mobile TEXT DEFAULT NULL,
  vat_number TEXT DEFAULT NULL,
  dni TEXT DEFAULT NULL,
  date_add TEXT NOT NULL,
  date_upd TEXT NOT NULL,
  active INTEGER NOT NULL DEFAULT 1,
  deleted INTEGER NOT NULL DEFAULT 0
))";

// active is 0 by default here, while it is 1 in the language, shop and brand tables: a country
// inserted without it is inactive. zip_code_format is NOT NULL with no default, so a country
// without a format needs an explicit empty text.
const char* const tablePays = R"(CREATE TABLE IF NOT EXISTS ps_country (
  id_country INTEGER PRIMARY KEY,
  id_zone INTEGER NOT NULL DEFAULT 0,
  id_currency INTEGER NOT NULL DEFAULT 0,
  iso_code TEXT NOT NULL,
  call_prefix INTEGER NOT NULL DEFAULT 0,
  active INTEGER NOT NULL DEFAULT 0,
  contains_states INTEGER NOT NULL DEFAULT 0,
  need_identification_number INTEGER NOT NULL DEFAULT 0,
  need_zip_code INTEGER NOT NULL DEFAULT 1,
  zip_code_format TEXT NOT NULL,
  display_tax_label INTEGER NOT NULL DEFAULT 1,
  date_add TEXT NOT NULL,
  date_upd TEXT NOT NULL
))";

// The name is required, so a missing translation is shown by an absent row and not by a NULL name.
// Queries that must list each country whatever the language need a LEFT JOIN.
const char* const tablePaysLang = R"(CREATE TABLE IF NOT EXISTS ps_country_lang (
  id_country INTEGER NOT NULL,
  id_lang INTEGER NOT NULL,
  name TEXT NOT NULL,
  PRIMARY KEY (id_country, id_lang),
  FOREIGN KEY (id_country) REFERENCES ps_country(id_country)
))";

// ---------------------------------------------------------------------------------------------
// Attribute and feature shops, load statuses, and their step's indexes.

const char* const tableAttributBoutique = R"(CREATE TABLE IF NOT EXISTS ps_attribute_shop (
  id_attribute INTEGER NOT NULL,
  id_shop INTEGER NOT NULL DEFAULT 1,
  PRIMARY KEY (id_attribute, id_shop),
  FOREIGN KEY (id_attribute) REFERENCES ps_attribute(id_attribute)
))";

// Links a group to its shops independently of ps_attribute_shop: adding a group to a shop does not
// add its attributes there, which need rows of their own.
const char* const tableGroupeAttributsBoutique = R"(CREATE TABLE IF NOT EXISTS ps_attribute_group_shop (
  id_attribute_group INTEGER NOT NULL,
  id_shop INTEGER NOT NULL DEFAULT 1,
  PRIMARY KEY (id_attribute_group, id_shop),
  FOREIGN KEY (id_attribute_group) REFERENCES ps_attribute_group(id_attribute_group)
))";

// The load state is kept per group, not per attribute, and apart from the group's own data, so
// recording a new load does not touch ps_attribute_group. A group without a row here has no
// recorded load. sync_mode defaults to 'lazy', where the category status defaults to 'api'.
const char* const tableChargementGroupesAttributs = R"(CREATE TABLE IF NOT EXISTS ps_attribute_group_sync_status (
  id_attribute_group INTEGER PRIMARY KEY,
  last_sync_timestamp INTEGER NOT NULL,
  sync_mode TEXT NOT NULL DEFAULT 'lazy'
))";

// Must run after instructionsProduits(): besides its three new tables it indexes ps_attribute,
// ps_attribute_lang, ps_attribute_group and ps_attribute_group_lang, which that list creates. Run
// first, it would stop on idx_attribute_group_id with a missing table.
QStringList instructionsAttributs()
{
    // The first entries are the new tables, each followed by its indexes; from
    // idx_attribute_group_id on, the entries only add indexes to existing tables. Their idx_
    // prefix keeps them apart from the names used in the products step, since a name already taken
    // there would make the statement a silent no-op.
    return {
        tableAttributBoutique,
        index("idx_attribute_shop_attribute", "ps_attribute_shop", "id_attribute"),
        index("idx_attribute_shop_shop", "ps_attribute_shop", "id_shop"),
        tableGroupeAttributsBoutique,
        index("idx_attribute_group_shop_group", "ps_attribute_group_shop", "id_attribute_group"),
        index("idx_attribute_group_shop_shop", "ps_attribute_group_shop", "id_shop"),
        tableChargementGroupesAttributs,
        index("idx_attribute_group_sync_timestamp", "ps_attribute_group_sync_status", "last_sync_timestamp"),
        index("idx_attribute_group_id", "ps_attribute", "id_attribute_group"),
        index("idx_attribute_position", "ps_attribute", "position"),
        index("idx_attribute_lang_attribute", "ps_attribute_lang", "id_attribute"),
        index("idx_attribute_lang_lang", "ps_attribute_lang", "id_lang"),
        index("idx_attribute_group_position", "ps_attribute_group", "position"),
        index("idx_attribute_group_lang_group", "ps_attribute_group_lang", "id_attribute_group"),
        index("idx_attribute_group_lang_lang", "ps_attribute_group_lang", "id_lang"),
    };
}

// The key allows each pair of feature and shop once. It can be searched by feature, while finding
// the features of one shop goes through the index on id_shop.
const char* const tableCaracteristiqueBoutique = R"(CREATE TABLE IF NOT EXISTS ps_feature_shop (
  id_feature INTEGER NOT NULL,
  id_shop INTEGER NOT NULL DEFAULT 1,
  PRIMARY KEY (id_feature, id_shop),
  FOREIGN KEY (id_feature) REFERENCES ps_feature(id_feature)
))";

// Same three-column form as the attribute group status, but keyed by feature. id_feature has no
// foreign key, so a status can remain after its feature has been deleted; code that empties
// ps_feature should empty this table too, or those features will still look loaded.
const char* const tableChargementCaracteristiques = R"(CREATE TABLE IF NOT EXISTS ps_feature_sync_status (
  id_feature INTEGER PRIMARY KEY,
  last_sync_timestamp INTEGER NOT NULL,
  sync_mode TEXT NOT NULL DEFAULT 'lazy'
))";

// Depends on instructionsProduits() in the same way as the attribute list: ps_feature,
// ps_feature_lang, ps_feature_value and ps_feature_value_lang have to exist before the last six
// indexes can be created.
QStringList instructionsCaracteristiques()
{
    // The two new tables come first and the indexes on older tables last. Tables and indexes all
    // use IF NOT EXISTS, so running the list again on a file that already has them changes
    // nothing.
    return {
        tableCaracteristiqueBoutique,
        index("idx_feature_shop_feature", "ps_feature_shop", "id_feature"),
        index("idx_feature_shop_shop", "ps_feature_shop", "id_shop"),
        tableChargementCaracteristiques,
        index("idx_feature_sync_timestamp", "ps_feature_sync_status", "last_sync_timestamp"),
        index("idx_feature_position", "ps_feature", "position"),
        index("idx_feature_lang_feature", "ps_feature_lang", "id_feature"),
        index("idx_feature_lang_lang", "ps_feature_lang", "id_lang"),
        index("idx_feature_value_feature", "ps_feature_value", "id_feature"),
        index("idx_feature_value_lang_value", "ps_feature_value_lang", "id_feature_value"),
        index("idx_feature_value_lang_lang", "ps_feature_value_lang", "id_lang"),
    };
}

// ---------------------------------------------------------------------------------------------
// The change journal, the settings and the saved servers.

const char* const tableJournal = R"(CREATE TABLE IF NOT EXISTS journal_modifications (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  type_entite TEXT NOT NULL,
  id_entite INTEGER NOT NULL,
  nom_entite TEXT NOT NULL,
  type_modification TEXT NOT NULL,
  champ_modifie TEXT NOT NULL,
  ancienne_valeur TEXT,
  nouvelle_valeur TEXT,
  date_modification TEXT NOT NULL,
  utilisateur TEXT,
  serveur TEXT,
  id_langue INTEGER,
  id_declinaison INTEGER,
  id_shop INTEGER,
  synchronise INTEGER NOT NULL DEFAULT 0,
  statut TEXT NOT NULL DEFAULT 'enAttente',
  message_erreur TEXT,
  date_derniere_tentative TEXT,
  nombre_tentatives INTEGER NOT NULL DEFAULT 0,
  methode_synchronisation TEXT,
  empreinte_boutique TEXT,
  libelle_boutique TEXT
))";

// Settings are stored as text whatever their kind, and type tells the reader how to convert valeur
// back. valeur cannot be NULL, so an unset entry is either a missing row or an empty text, and
// readers have to treat both cases. instructionsBoutiqueJournal() reads this table by the literal
// key 'empreinte_boutique_donnees_locales', so renaming that key would leave its update without a
// value.
const char* const tableConfig = R"(CREATE TABLE IF NOT EXISTS config (
  cle TEXT PRIMARY KEY,
  valeur TEXT NOT NULL,
  type TEXT NOT NULL DEFAULT 'string',
  date_creation TEXT NOT NULL,
  date_modification TEXT NOT NULL
))";

// The only plain CREATE TABLE: it runs once, on a new file.
const char* const tableServeurs = R"(CREATE TABLE serveurs (
  identifiant TEXT PRIMARY KEY,
  nom TEXT NOT NULL,
  hote TEXT NOT NULL,
  port INTEGER NOT NULL,
  nom_base_donnees TEXT NOT NULL,
  nom_utilisateur TEXT NOT NULL,
  mot_de_passe TEXT NOT NULL,
  prefixe_tables TEXT NOT NULL DEFAULT 'ps_',
  utilise_ssl INTEGER NOT NULL DEFAULT 0,
  timeout_connexion INTEGER NOT NULL DEFAULT 30,
  version_prestashop TEXT,
  url_api TEXT,
  cle_api TEXT,
  type_api TEXT NOT NULL DEFAULT 'webservice',
  client_id TEXT,
  client_secret TEXT,
  access_token TEXT,
  token_expiration TEXT,
  mode_connexion TEXT NOT NULL DEFAULT 'apiEtBdd',
  mode_recuperation TEXT NOT NULL DEFAULT 'lazy',
  est_actuel INTEGER NOT NULL DEFAULT 0,
  etat_connexion TEXT NOT NULL DEFAULT 'deconnecte',
  derniere_connexion TEXT,
  date_creation TEXT NOT NULL,
  date_modification TEXT NOT NULL,
  notes TEXT
))";

// ---------------------------------------------------------------------------------------------
// Images and specific prices.

const char* const tableImage = R"(CREATE TABLE IF NOT EXISTS ps_image (
  id_image INTEGER PRIMARY KEY,
  id_product INTEGER NOT NULL,
  position INTEGER NOT NULL DEFAULT 1,
  cover INTEGER NOT NULL DEFAULT 0,
  FOREIGN KEY (id_product) REFERENCES ps_product(id_product)
))";

// Only the legend depends on the language, and it may be NULL; the image's position and cover are
// in ps_image. An image without any row here is still valid.
const char* const tableImageLang = R"(CREATE TABLE IF NOT EXISTS ps_image_lang (
  id_image INTEGER NOT NULL,
  id_lang INTEGER NOT NULL,
  legend TEXT,
  PRIMARY KEY (id_image, id_lang),
  FOREIGN KEY (id_image) REFERENCES ps_image(id_image)
))";

// cover is stored per shop, so a product can show a different cover in each. The schema does not
// limit it to one: moving the cover from image 5 to image 8 takes two updates, 5 to 0 and 8 to 1,
// best done in one transaction. id_product repeats the value of ps_image so that a shop's images
// can be found by product without a join, and has to be kept equal to it.
const char* const tableImageBoutique = R"(CREATE TABLE IF NOT EXISTS ps_image_shop (
  id_image INTEGER NOT NULL,
  id_shop INTEGER NOT NULL DEFAULT 1,
  id_product INTEGER NOT NULL,
  cover INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (id_image, id_shop),
  FOREIGN KEY (id_image) REFERENCES ps_image(id_image),
  FOREIGN KEY (id_product) REFERENCES ps_product(id_product)
))";

// Links combinations to images, many to many: the same image can illustrate several combinations.
// It refers to ps_product_attribute from the products step and to ps_image just before it; SQLite
// does not check that a referenced table exists when it creates the table, only when rows are
// written with foreign_keys on.
const char* const tableImageDeclinaison = R"(CREATE TABLE IF NOT EXISTS ps_product_attribute_image (
  id_product_attribute INTEGER NOT NULL,
  id_image INTEGER NOT NULL,
  PRIMARY KEY (id_product_attribute, id_image),
  FOREIGN KEY (id_product_attribute) REFERENCES ps_product_attribute(id_product_attribute),
  FOREIGN KEY (id_image) REFERENCES ps_image(id_image)
))";

// "from" and "to" are SQL keywords, so they are quoted here and must be quoted in each statement
// that names them. Both are required and have no default, so an insert has to supply a text even
// for a price without dates. id_shop defaults to 0 here, against 1 in most per-shop tables, so
// leaving it out does not mean shop 1.
const char* const tablePrixSpecial = R"(CREATE TABLE IF NOT EXISTS ps_specific_price (
  id_specific_price INTEGER PRIMARY KEY,
  id_product INTEGER NOT NULL,
  id_product_attribute INTEGER NOT NULL DEFAULT 0,
  id_shop INTEGER NOT NULL DEFAULT 0,
  id_currency INTEGER NOT NULL DEFAULT 0,
  id_country INTEGER NOT NULL DEFAULT 0,
  id_group INTEGER NOT NULL DEFAULT 0,
  id_customer INTEGER NOT NULL DEFAULT 0,
  price REAL NOT NULL DEFAULT -1.0,
  from_quantity INTEGER NOT NULL DEFAULT 1,
  reduction REAL NOT NULL DEFAULT 0.0,
  reduction_type TEXT NOT NULL DEFAULT 'percentage',
  reduction_tax INTEGER NOT NULL DEFAULT 1,
  "from" TEXT NOT NULL,
  "to" TEXT NOT NULL,
  FOREIGN KEY (id_product) REFERENCES ps_product(id_product)
))";

// The status is per product, not per price: a product that was loaded and has no specific price
// still gets its row, which keeps it apart from a product never loaded. Counting the rows of
// ps_specific_price could not tell the two apart.
const char* const tableChargementPrixSpeciaux = R"(CREATE TABLE IF NOT EXISTS ps_specific_price_sync_status (
  id_product INTEGER PRIMARY KEY,
  last_sync_timestamp INTEGER NOT NULL,
  sync_mode TEXT NOT NULL DEFAULT 'api'
))";

// ---------------------------------------------------------------------------------------------
// Customers and groups.

const char* const tableClient = R"(CREATE TABLE IF NOT EXISTS ps_customer (
  id_customer INTEGER PRIMARY KEY,
  id_shop_group INTEGER NOT NULL DEFAULT 1,
  id_shop INTEGER NOT NULL DEFAULT 1,
  id_gender INTEGER NOT NULL DEFAULT 0,
  id_default_group INTEGER NOT NULL DEFAULT 1,
  id_lang INTEGER NOT NULL DEFAULT 1,
  id_risk INTEGER NOT NULL DEFAULT 0,
  company TEXT,
  siret TEXT,
  ape TEXT,
  firstname TEXT NOT NULL,
  lastname TEXT NOT NULL,
  email TEXT NOT NULL,
  passwd TEXT,
  birthday TEXT,
  newsletter INTEGER NOT NULL DEFAULT 0,
  ip_registration_newsletter TEXT,
  newsletter_date_add TEXT,
  optin INTEGER NOT NULL DEFAULT 0,
  website TEXT,
  outstanding_allow_amount REAL NOT NULL DEFAULT 0.0,
  show_public_prices INTEGER NOT NULL DEFAULT 0,
  max_payment_days INTEGER NOT NULL DEFAULT 60,
  secure_key TEXT,
  note TEXT,
  active INTEGER NOT NULL DEFAULT 1,
  is_guest INTEGER NOT NULL DEFAULT 0,
  deleted INTEGER NOT NULL DEFAULT 0,
  date_add TEXT NOT NULL,
  date_upd TEXT,
  reset_password_token TEXT,
  reset_password_validity TEXT
))";

// The group's name is not here but in ps_group_lang. An insert must give date_add, the one
// required column besides the key that has no default.
const char* const tableGroupe = R"(CREATE TABLE IF NOT EXISTS ps_group (
  id_group INTEGER PRIMARY KEY,
  reduction REAL NOT NULL DEFAULT 0.0,
  price_display_method INTEGER NOT NULL DEFAULT 0,
  show_prices INTEGER NOT NULL DEFAULT 1,
  date_add TEXT NOT NULL,
  date_upd TEXT
))";

// name is NOT NULL, so an empty translation needs "" in that column; INSERT OR IGNORE with the
// name left out would drop the row without any error.
const char* const tableGroupeLang = R"(CREATE TABLE IF NOT EXISTS ps_group_lang (
  id_group INTEGER NOT NULL,
  id_lang INTEGER NOT NULL,
  name TEXT NOT NULL,
  PRIMARY KEY (id_group, id_lang),
  FOREIGN KEY (id_group) REFERENCES ps_group(id_group)
))";

// Lists all the groups of a customer, while ps_customer.id_default_group names a single one. No
// constraint requires the default group to be among these rows, so code that changes one has to
// look after the other.
const char* const tableClientGroupe = R"(CREATE TABLE IF NOT EXISTS ps_customer_group (
  id_customer INTEGER NOT NULL,
  id_group INTEGER NOT NULL,
  PRIMARY KEY (id_customer, id_group),
  FOREIGN KEY (id_customer) REFERENCES ps_customer(id_customer),
  FOREIGN KEY (id_group) REFERENCES ps_group(id_group)
))";

// ---------------------------------------------------------------------------------------------
// Orders.

const char* const tableCommande = R"(CREATE TABLE IF NOT EXISTS ps_orders (
  id_order INTEGER PRIMARY KEY,
  id_shop_group INTEGER NOT NULL DEFAULT 1,
  id_shop INTEGER NOT NULL DEFAULT 1,
  id_carrier INTEGER NOT NULL DEFAULT 0,
  id_lang INTEGER NOT NULL DEFAULT 1,
  id_customer INTEGER NOT NULL,
  id_cart INTEGER NOT NULL DEFAULT 0,
  id_currency INTEGER NOT NULL DEFAULT 1,
  id_address_delivery INTEGER NOT NULL DEFAULT 0,
  id_address_invoice INTEGER NOT NULL DEFAULT 0,
  current_state INTEGER NOT NULL DEFAULT 0,
  secure_key TEXT,
  payment TEXT NOT NULL,
  conversion_rate REAL NOT NULL DEFAULT 1.0,
  module TEXT,
  recyclable INTEGER NOT NULL DEFAULT 0,
  gift INTEGER NOT NULL DEFAULT 0,
  gift_message TEXT,
  mobile_theme INTEGER NOT NULL DEFAULT 0,
  shipping_number TEXT,
  total_discounts REAL NOT NULL DEFAULT 0.0,
  total_discounts_tax_incl REAL NOT NULL DEFAULT 0.0,
  total_discounts_tax_excl REAL NOT NULL DEFAULT 0.0,
  total_paid REAL NOT NULL DEFAULT 0.0,
  total_paid_tax_incl REAL NOT NULL DEFAULT 0.0,
  total_paid_tax_excl REAL NOT NULL DEFAULT 0.0,
  total_paid_real REAL NOT NULL DEFAULT 0.0,
  total_products REAL NOT NULL DEFAULT 0.0,
  total_products_wt REAL NOT NULL DEFAULT 0.0,
  total_shipping REAL NOT NULL DEFAULT 0.0,
  total_shipping_tax_incl REAL NOT NULL DEFAULT 0.0,
  total_shipping_tax_excl REAL NOT NULL DEFAULT 0.0,
  carrier_tax_rate REAL NOT NULL DEFAULT 0.0,
  total_wrapping REAL NOT NULL DEFAULT 0.0,
  total_wrapping_tax_incl REAL NOT NULL DEFAULT 0.0,
  total_wrapping_tax_excl REAL NOT NULL DEFAULT 0.0,
  round_mode INTEGER NOT NULL DEFAULT 2,
  round_type INTEGER NOT NULL DEFAULT 1,
  invoice_number INTEGER,
  delivery_number INTEGER,
  invoice_date TEXT,
  delivery_date TEXT,
  valid INTEGER NOT NULL DEFAULT 0,
  date_add TEXT NOT NULL,
  date_upd TEXT,
  reference TEXT,
  note TEXT,
  customer_name TEXT,
  currency_iso_code TEXT,
  FOREIGN KEY (id_customer) REFERENCES ps_customer(id_customer)
))";

// Product name, references, prices and tax figures are stored on the line itself, so an old order
// keeps what was sold after ps_product changes; they must not be refreshed from the product. With
// foreign_keys on, the product reference still applies, so a line is refused when its product is
// not stored locally. id_product_attribute is 0 by default and has no foreign key, which lets a
// line exist without a combination.
const char* const tableLigneCommande = R"(CREATE TABLE IF NOT EXISTS ps_order_detail (
  id_order_detail INTEGER PRIMARY KEY,
  id_order INTEGER NOT NULL,
  id_order_invoice INTEGER DEFAULT 0,
  id_warehouse INTEGER DEFAULT 0,
  id_shop INTEGER NOT NULL DEFAULT 1,
  id_product INTEGER NOT NULL,
  id_product_attribute INTEGER NOT NULL DEFAULT 0,
  id_customization INTEGER DEFAULT 0,
  product_name TEXT NOT NULL,
  product_quantity INTEGER NOT NULL DEFAULT 0,
  product_quantity_in_stock INTEGER NOT NULL DEFAULT 0,
  product_quantity_refunded INTEGER NOT NULL DEFAULT 0,
  product_quantity_return INTEGER NOT NULL DEFAULT 0,
  product_quantity_reinjected INTEGER NOT NULL DEFAULT 0,
  product_quantity_discount REAL NOT NULL DEFAULT 0.0,
  product_price REAL NOT NULL DEFAULT 0.0,
  reduction_percent REAL NOT NULL DEFAULT 0.0,
  reduction_amount REAL NOT NULL DEFAULT 0.0,
  reduction_amount_tax_incl REAL NOT NULL DEFAULT 0.0,
  reduction_amount_tax_excl REAL NOT NULL DEFAULT 0.0,
  group_reduction REAL NOT NULL DEFAULT 0.0,
  product_ean13 TEXT,
  product_isbn TEXT,
  product_upc TEXT,
  product_mpn TEXT,
  product_reference TEXT,
  product_supplier_reference TEXT,
  product_weight REAL NOT NULL DEFAULT 0.0,
  id_tax_rules_group INTEGER NOT NULL DEFAULT 0,
  tax_computation_method INTEGER NOT NULL DEFAULT 0,
  tax_name TEXT,
  tax_rate REAL NOT NULL DEFAULT 0.0,
  ecotax REAL NOT NULL DEFAULT 0.0,
  ecotax_tax_rate REAL NOT NULL DEFAULT 0.0,
  discount_quantity_applied INTEGER NOT NULL DEFAULT 0,
  download_hash TEXT,
  download_nb INTEGER DEFAULT 0,
  download_deadline TEXT,
  total_price_tax_incl REAL NOT NULL DEFAULT 0.0,
  total_price_tax_excl REAL NOT NULL DEFAULT 0.0,
  unit_price_tax_incl REAL NOT NULL DEFAULT 0.0,
  unit_price_tax_excl REAL NOT NULL DEFAULT 0.0,
  total_shipping_price_tax_incl REAL NOT NULL DEFAULT 0.0,
  total_shipping_price_tax_excl REAL NOT NULL DEFAULT 0.0,
  purchase_supplier_price REAL NOT NULL DEFAULT 0.0,
  original_product_price REAL NOT NULL DEFAULT 0.0,
  original_wholesale_price REAL NOT NULL DEFAULT 0.0,
  total_refunded_tax_excl REAL NOT NULL DEFAULT 0.0,
  total_refunded_tax_incl REAL NOT NULL DEFAULT 0.0,
  FOREIGN KEY (id_order) REFERENCES ps_orders(id_order),
  FOREIGN KEY (id_product) REFERENCES ps_product(id_product)
))";

// The flags are independent and start at 0, so a state can be paid without being shipped. deleted
// only marks the row: the state stays readable, which past orders and their history still need for
// display.
const char* const tableEtatCommande = R"(CREATE TABLE IF NOT EXISTS ps_order_state (
  id_order_state INTEGER PRIMARY KEY,
  invoice INTEGER NOT NULL DEFAULT 0,
  send_email INTEGER NOT NULL DEFAULT 0,
  module_name TEXT,
  color TEXT,
  unremovable INTEGER NOT NULL DEFAULT 0,
  hidden INTEGER NOT NULL DEFAULT 0,
  logable INTEGER NOT NULL DEFAULT 0,
  delivery INTEGER NOT NULL DEFAULT 0,
  shipped INTEGER NOT NULL DEFAULT 0,
  paid INTEGER NOT NULL DEFAULT 0,
  pdf_invoice INTEGER NOT NULL DEFAULT 0,
  pdf_delivery INTEGER NOT NULL DEFAULT 0,
  deleted INTEGER NOT NULL DEFAULT 0
))";

// The state's name is required per language, whereas template may be NULL. A join on one id_lang
// drops states that are not translated in that language, unless it is an outer join.
const char* const tableEtatCommandeLang = R"(CREATE TABLE IF NOT EXISTS ps_order_state_lang (
  id_order_state INTEGER NOT NULL,
  id_lang INTEGER NOT NULL,
  name TEXT NOT NULL,
  template TEXT,
  PRIMARY KEY (id_order_state, id_lang),
  FOREIGN KEY (id_order_state) REFERENCES ps_order_state(id_order_state)
))";

// One row per change of state, so the same state may appear several times for an order; the
// order's path is read by sorting on date_add. ps_orders.current_state is a separate column with
// no trigger behind it, so adding a history row does not change the current state, and both writes
// belong in the same transaction.
const char* const tableHistoriqueCommande = R"(CREATE TABLE IF NOT EXISTS ps_order_history (
  id_order_history INTEGER PRIMARY KEY,
  id_employee INTEGER NOT NULL DEFAULT 0,
  id_order INTEGER NOT NULL,
  id_order_state INTEGER NOT NULL,
  date_add TEXT NOT NULL,
  FOREIGN KEY (id_order) REFERENCES ps_orders(id_order),
  FOREIGN KEY (id_order_state) REFERENCES ps_order_state(id_order_state)
))";

// One row per kind of entity, named by text, in contrast with the _sync_status tables, which keep
// one row per entity. A new check for the same kind must update or replace the row, as a second
// plain insert conflicts on the key.
const char* const tableSyncCheck = R"(CREATE TABLE IF NOT EXISTS ps_sync_check (
  entity_type TEXT PRIMARY KEY,
  last_check_timestamp INTEGER NOT NULL,
  sync_mode TEXT NOT NULL DEFAULT 'api'
))";

} // namespace

// Visible outside this unit, unlike the other single-table lists, which are written directly in
// etapesCreation(). The same function feeds the creation step, so a new file and an existing one
// that runs this list get an identical table.
QStringList instructionsSyncCheck()
{
    // IF NOT EXISTS makes the list repeatable: on a file that has ps_sync_check it neither fails
    // nor touches the rows.
    return {tableSyncCheck};
}

// Adds the two shop columns to an existing journal, then fills the first. The order is fixed,
// since the update needs the new column, and config and serveurs must already exist. ADD COLUMN
// has no IF NOT EXISTS, so a second run, or a run on a journal created from tableJournal, fails
// with a duplicate column. Example: if profiles A and B have connected and B did so last, entries
// of B and entries with no serveur get the identity, those of A stay NULL. If none has connected,
// only entries with no serveur are filled.
QStringList instructionsBoutiqueJournal()
{
    // The identity is the one recorded with the cached data (the config key the connection
    // writes), for the entries of the profile that data came from (the latest connection) and
    // those of no profile; the other profiles' entries keep none and go with their profile.
    return {
        QStringLiteral("ALTER TABLE journal_modifications ADD COLUMN empreinte_boutique TEXT"),
        QStringLiteral("ALTER TABLE journal_modifications ADD COLUMN libelle_boutique TEXT"),
        QStringLiteral("UPDATE journal_modifications SET empreinte_boutique ="
                       " (SELECT valeur FROM config WHERE cle = 'empreinte_boutique_donnees_locales' AND valeur <> '')"
                       " WHERE serveur IS NULL OR serveur = (SELECT nom FROM serveurs WHERE derniere_connexion IS NOT NULL"
                       " ORDER BY derniere_connexion DESC LIMIT 1)"),
    };
}

// For an orders table created without currency_iso_code. The column goes to the end, where
// tableCommande also has it, so both kinds of file share the same column order.
QStringList instructionsDeviseCommandes()
{
    // Rows already present get NULL, so readers must accept an order without a currency code.
    // SQLite rejects the statement when the column exists, so it must run only once per file and
    // not after tableCommande has created the table.
    return {QStringLiteral("ALTER TABLE ps_orders ADD COLUMN currency_iso_code TEXT")};
}

// Gives the index name to code that has to find or drop the index. An index cannot be altered in
// SQLite: to change its columns, the old one is dropped under this name before
// instructionIndexEmailClient() is run again.
QString nomIndexEmailClient()
{
    // The same literal is written again in instructionIndexEmailClient(). The two must change
    // together, otherwise the name returned here would refer to an index that statement does not
    // create.
    return QStringLiteral("idx_customer_email_unique");
}

// Despite the word unique in its name, the index is an ordinary one: two customers with the same
// email, shop and deleted value are both accepted. It speeds up the search and enforces nothing,
// so a rule against duplicate emails has to be applied by the code that writes customers.
QString instructionIndexEmailClient()
{
    // Email comes first, so the index serves a search by email alone, by email and shop, or by all
    // three, but not one by shop alone. If an index of this name exists already, even with other
    // columns, IF NOT EXISTS leaves it as it is.
    return index("idx_customer_email_unique", "ps_customer", "email, id_shop, deleted");
}

// Returns the steps that build a new file, in the order they have to run: creerTableProduits
// before creerTablesAttributs and creerTablesCaracteristiques, which index its tables. It is not
// meant for a file already in use, because the first step's plain CREATE TABLE fails when serveurs
// exists. A new table belongs in the statements of a step and in that step's text, which is
// written by hand and not derived from the SQL.
const QList<EtapeSchema>& etapesCreation()
{
    // Built on the first call and kept for the life of the program; C++ guarantees that concurrent
    // first calls build it once. Each entry is a step name and a list of groups, and each group
    // pairs its statements with a text naming the tables. Most steps have one group;
    // creerTablesImages has two, images then specific prices, each with its own text. That text
    // can also name tables the step merely indexes, such as ps_attribute in creerTablesAttributs.
    static const QList<EtapeSchema> etapes = {
        {QStringLiteral("creerTableServeurs"), {{{tableServeurs}, {}}}},
        {QStringLiteral("creerTableProduits"),
         {{instructionsProduits(),
           QStringLiteral("ps_product, ps_product_lang, ps_product_shop, ps_stock_available et toutes les tables associées")}}},
        {QStringLiteral("creerTablesCategories"),
         {{instructionsCategories(),
           QStringLiteral("ps_category, ps_category_lang, ps_category_shop, ps_category_sync_status, ps_image_type")}}},
        {QStringLiteral("creerTableLangues"),
         {{{tableLangue, index("idx_lang_iso_code", "ps_lang", "iso_code"), index("idx_lang_active", "ps_lang", "active")},
           QStringLiteral("ps_lang")}}},
        {QStringLiteral("creerTableBoutiques"),
         {{{tableBoutique, index("idx_shop_group", "ps_shop", "id_shop_group"), index("idx_shop_active", "ps_shop", "active")},
           QStringLiteral("ps_shop")}}},
        {QStringLiteral("creerTablesTaxes"),
         {{{tableGroupeTaxes, index("idx_tax_rules_group_active", "ps_tax_rules_group", "active")},
           QStringLiteral("ps_tax_rules_group")}}},
        {QStringLiteral("creerTablesMarques"),
         {{{
               tableMarque,
               index("idx_manufacturer_name", "ps_manufacturer", "name"),
               index("idx_manufacturer_active", "ps_manufacturer", "active"),
               index("idx_manufacturer_is_complete", "ps_manufacturer", "is_complete"),
               tableMarqueLang,
               index("idx_manufacturer_lang_manufacturer", "ps_manufacturer_lang", "id_manufacturer"),
               index("idx_manufacturer_lang_lang", "ps_manufacturer_lang", "id_lang"),
               tableMarqueBoutique,
               index("idx_manufacturer_shop_manufacturer", "ps_manufacturer_shop", "id_manufacturer"),
               index("idx_manufacturer_shop_shop", "ps_manufacturer_shop", "id_shop"),
           },
           QStringLiteral("ps_manufacturer, ps_manufacturer_lang, ps_manufacturer_shop")}}},
        {QStringLiteral("creerTablesFournisseurs"),
         {{{
               tableFournisseur,
               index("idx_supplier_name", "ps_supplier", "name"),
               index("idx_supplier_active", "ps_supplier", "active"),
               index("idx_supplier_is_complete", "ps_supplier", "is_complete"),
               tableFournisseurLang,
               index("idx_supplier_lang_supplier", "ps_supplier_lang", "id_supplier"),
               index("idx_supplier_lang_lang", "ps_supplier_lang", "id_lang"),
               tableFournisseurBoutique,
               index("idx_supplier_shop_supplier", "ps_supplier_shop", "id_supplier"),
               index("idx_supplier_shop_shop", "ps_supplier_shop", "id_shop"),
               tableAdresse,
               index("idx_address_customer", "ps_address", "id_customer"),
               index("idx_address_country", "ps_address", "id_country"),
               index("idx_address_state", "ps_address", "id_state"),
               index("idx_address_manufacturer", "ps_address", "id_manufacturer"),
               index("idx_address_supplier", "ps_address", "id_supplier"),
               index("idx_address_warehouse", "ps_address", "id_warehouse"),
               tablePays,
               index("idx_country_iso_code", "ps_country", "iso_code"),
               index("idx_country_active", "ps_country", "active"),
               tablePaysLang,
               index("idx_country_lang_country", "ps_country_lang", "id_country"),
               index("idx_country_lang_lang", "ps_country_lang", "id_lang"),
           },
           QStringLiteral("ps_supplier, ps_supplier_lang, ps_supplier_shop, ps_address, ps_country, ps_country_lang")}}},
        {QStringLiteral("creerTablesAttributs"),
         {{instructionsAttributs(),
           QStringLiteral("ps_attribute, ps_attribute_group, ps_attribute_lang, ps_attribute_shop, ps_attribute_group_shop, "
                          "ps_attribute_group_sync_status")}}},
        {QStringLiteral("creerTablesCaracteristiques"),
         {{instructionsCaracteristiques(),
           QStringLiteral("ps_feature, ps_feature_value, ps_feature_lang, ps_feature_shop, ps_feature_sync_status")}}},
        {QStringLiteral("creerTableJournal"),
         {{{
               tableJournal,
               index("idx_journal_type_entite", "journal_modifications", "type_entite"),
               index("idx_journal_id_entite", "journal_modifications", "id_entite"),
               index("idx_journal_date", "journal_modifications", "date_modification"),
               index("idx_journal_synchronise", "journal_modifications", "synchronise"),
               index("idx_journal_serveur", "journal_modifications", "serveur"),
               index("idx_journal_type_modif", "journal_modifications", "type_modification"),
               index("idx_journal_statut", "journal_modifications", "statut"),
               index("idx_journal_tentatives", "journal_modifications", "nombre_tentatives"),
           },
           QStringLiteral("journal_modifications")}}},
        {QStringLiteral("creerTableConfig"),
         {{{tableConfig, index("idx_config_type", "config", "type"),
            index("idx_config_date_modif", "config", "date_modification")},
           QStringLiteral("config")}}},
        {QStringLiteral("creerTablesImages"),
         {{{
               tableImage,
               index("idx_image_product", "ps_image", "id_product"),
               index("idx_image_cover", "ps_image", "cover"),
               index("idx_image_position", "ps_image", "position"),
               index("idx_image_product_cover", "ps_image", "id_product, cover"),
               tableImageLang,
               index("idx_image_lang_image", "ps_image_lang", "id_image"),
               index("idx_image_lang_lang", "ps_image_lang", "id_lang"),
               tableImageBoutique,
               index("idx_image_shop_image", "ps_image_shop", "id_image"),
               index("idx_image_shop_shop", "ps_image_shop", "id_shop"),
               index("idx_image_shop_product", "ps_image_shop", "id_product"),
               index("idx_image_shop_cover", "ps_image_shop", "cover"),
               tableImageDeclinaison,
               index("idx_product_attr_image_attr", "ps_product_attribute_image", "id_product_attribute"),
               index("idx_product_attr_image_img", "ps_product_attribute_image", "id_image"),
           },
           QStringLiteral("ps_image, ps_image_lang, ps_image_shop, ps_product_attribute_image")},
          {{
               tablePrixSpecial,
               index("idx_specific_price_product", "ps_specific_price", "id_product"),
               index("idx_specific_price_product_attr", "ps_specific_price", "id_product_attribute"),
               index("idx_specific_price_dates", "ps_specific_price", "\"from\", \"to\""),
               tableChargementPrixSpeciaux,
               index("idx_specific_price_sync_timestamp", "ps_specific_price_sync_status", "last_sync_timestamp"),
           },
           QStringLiteral("ps_specific_price, ps_specific_price_sync_status")}}},
        {QStringLiteral("creerTableSyncCheck"), {{instructionsSyncCheck(), {}}}},
        {QStringLiteral("creerTablesClients"),
         {{{
               tableClient,
               index("idx_customer_email", "ps_customer", "email"),
               index("idx_customer_shop", "ps_customer", "id_shop"),
               index("idx_customer_active", "ps_customer", "active"),
               index("idx_customer_deleted", "ps_customer", "deleted"),
               index("idx_customer_date_add", "ps_customer", "date_add"),
               instructionIndexEmailClient(),
               tableGroupe,
               tableGroupeLang,
               tableClientGroupe,
               index("idx_customer_group_customer", "ps_customer_group", "id_customer"),
               index("idx_customer_group_group", "ps_customer_group", "id_group"),
           },
           QStringLiteral("ps_customer, ps_group, ps_group_lang, ps_customer_group")}}},
        {QStringLiteral("creerTablesCommandes"),
         {{{
               tableCommande,
               index("idx_order_customer", "ps_orders", "id_customer"),
               index("idx_order_shop", "ps_orders", "id_shop"),
               index("idx_order_state", "ps_orders", "current_state"),
               index("idx_order_date_add", "ps_orders", "date_add"),
               index("idx_order_reference", "ps_orders", "reference"),
               tableLigneCommande,
               index("idx_order_detail_order", "ps_order_detail", "id_order"),
               index("idx_order_detail_product", "ps_order_detail", "id_product"),
               index("idx_order_detail_product_attr", "ps_order_detail", "id_product_attribute"),
               tableEtatCommande,
               tableEtatCommandeLang,
               index("idx_order_state_lang_state", "ps_order_state_lang", "id_order_state"),
               index("idx_order_state_lang_lang", "ps_order_state_lang", "id_lang"),
               tableHistoriqueCommande,
               index("idx_order_history_order", "ps_order_history", "id_order"),
               index("idx_order_history_state", "ps_order_history", "id_order_state"),
               index("idx_order_history_date", "ps_order_history", "date_add"),
           },
           QStringLiteral("ps_orders, ps_order_detail, ps_order_state, ps_order_state_lang, ps_order_history")}}},
    };
    // The reference stays valid after the call because the list is static; turning it into a local
    // variable would leave callers with a dangling reference.
    return etapes;
}

} // namespace schema_sqlite
