// The type names that each dialect knows besides the portable ones (modello/tipi.js), by name
// alone: what Verifica reads to say which databases would refuse a type written by hand. SQLite
// takes any name. Some names mean something else elsewhere and are left out on purpose: SERIAL
// is PostgreSQL's counter, while MariaDB reads it as an unsigned big integer that is also UNIQUE.

import { nomeDelTipo } from "../../modello/tipi.js";

/** @type {Record<string, string[]>} */
export const NOMI_DEI_DIALETTI = {
    PostgreSQL: ["SMALLINT", "BIGINT", "REAL", "FLOAT", "DOUBLE PRECISION", "SERIAL", "BIGSERIAL", "SMALLSERIAL", "MONEY",
        "BYTEA", "UUID", "JSON", "JSONB", "XML", "INTERVAL", "TIMESTAMPTZ", "TIMETZ", "TIMESTAMP WITH TIME ZONE",
        "TIMESTAMP WITHOUT TIME ZONE", "TIME WITH TIME ZONE", "TIME WITHOUT TIME ZONE", "INET", "CIDR", "MACADDR",
        "BIT", "BIT VARYING", "VARBIT", "INT2", "INT4", "INT8", "FLOAT4", "FLOAT8", "DEC", "NCHAR", "NATIONAL CHAR",
        "NATIONAL CHARACTER", "NATIONAL CHARACTER VARYING"],
    MariaDB: ["TINYINT", "SMALLINT", "MEDIUMINT", "BIGINT", "INT1", "INT2", "INT3", "INT4", "INT8", "FLOAT", "DOUBLE",
        "DOUBLE PRECISION", "REAL", "FLOAT4", "FLOAT8", "DEC", "FIXED", "BIT", "YEAR", "TINYTEXT", "MEDIUMTEXT", "LONGTEXT",
        "BLOB", "TINYBLOB", "MEDIUMBLOB", "LONGBLOB", "BINARY", "VARBINARY", "JSON", "UUID", "GEOMETRY", "NCHAR", "NVARCHAR",
        "NATIONAL CHAR", "NATIONAL VARCHAR", "NATIONAL CHARACTER", "NATIONAL CHARACTER VARYING"],
    "SQL Server": ["TINYINT", "SMALLINT", "BIGINT", "FLOAT", "REAL", "DOUBLE PRECISION", "DEC", "MONEY", "SMALLMONEY", "BIT",
        "DATETIMEOFFSET", "SMALLDATETIME", "NCHAR", "NVARCHAR", "NTEXT", "NATIONAL CHARACTER", "NATIONAL CHAR",
        "NATIONAL CHARACTER VARYING", "IMAGE", "BINARY", "VARBINARY", "UNIQUEIDENTIFIER", "XML", "HIERARCHYID",
        "ROWVERSION", "GEOGRAPHY", "GEOMETRY"],
};

// The dialects that would refuse a type passed through as written, by its name alone.
/** @param {string} scritto */
export function chiRifiuta(scritto) {
    const nome = nomeDelTipo(scritto) ?? "";
    return Object.keys(NOMI_DEI_DIALETTI).filter((d) => !NOMI_DEI_DIALETTI[d].includes(nome));
}
