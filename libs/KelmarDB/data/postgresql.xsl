<?xml version="1.0" encoding="UTF-8"?>
<!--
  PostgreSQL: the SQL script of a Kelmar schema description (a DatabaseDefinition
  with its Tables), for the script generator of KelmarDB.

  What the library's stylesheets share (sqlite.xsl, postgresql.xsl, mssql.xsl,
  oracle.xsl):

  - Parameters GenerateDropIndexes, GenerateDropTables, GenerateTables,
    GenerateIndexes, GenerateDefaultData, each "true" or "false"; the statements
    come in this order.
  - Column types:
      | Type    | SQLite   | PostgreSQL   | SQL Server     | Oracle       |
      |=========|==========|==============|================|==============|
      | Binary  | BLOB     | BYTEA        | VARBINARY(MAX) | BLOB         |
      | Boolean | BOOLEAN  | BOOLEAN      | BIT            | NUMBER(1)    |
      | Date    | DATETIME | TIMESTAMP(3) | DATETIME2(3)   | TIMESTAMP(3) |
      | Integer | INTEGER  | INTEGER      | INT            | NUMBER(10)   |
      | Long    | BIGINT   | BIGINT       | BIGINT         | NUMBER(19)   |
      | Text n  | VARCHAR(n) | VARCHAR(n) | NVARCHAR(n)    | NVARCHAR2(n) |
      | Text    | TEXT     | TEXT         | NVARCHAR(MAX)  | NCLOB        |
    PostgreSQL writes every Text column with COLLATE ucs_basic, so that keys and
    texts compare in code-point order as on SQLite (the "C" collation itself
    cannot be named: the connection folds quoted names to lower case).
  - NotNull gives NOT NULL. A Default is a number for Integer and Long, the
    dialect's boolean for Boolean (TRUE/FALSE on PostgreSQL, 1/0 elsewhere), and a
    string literal with its quotes doubled for Text; it comes before NOT NULL.
  - The primary key is a table constraint, PRIMARY KEY (...).
  - Indexes are CREATE [UNIQUE] INDEX IX_<table>_<n> (n counts the table's
    indexes from 1), Reverse as DESC, Normal and Both as ASC. A name longer than
    the dialect allows (PostgreSQL 63 bytes, Oracle 30, SQL Server 128) becomes a
    prefix, "_" and eight hexadecimal digits of a hash of the whole name (a
    character beyond ASCII counted at most three bytes). The hash takes each
    character's code (those of U+00A0 to U+017F as well as ASCII; any other
    character counts as U+FFFD), so names that differ in a character or two rarely
    share it; where two shortened names of one description do share it, the second,
    third, ... in description order end in "_2", "_3", ... after it as well, with
    a shorter prefix. So no two shortened names of one script are equal, and a
    name that fits stays as it is.
  - Drops are plain DROP TABLE name and DROP INDEX name (DROP INDEX name ON table
    on SQL Server): the upload wraps the word after TABLE (or after ON) in braces,
    which IF EXISTS would move.
  - Every statement ends with ";" and a line end.
  - Table names are written bare: the upload braces them and the connection writes
    them in the dialect's form. Column names are quoted identifiers in lower case, as the catalogue
    folds them.
  - Default data: a new store needs no rows; the first administrator is created
    through the user service by whoever made the database, so no user and no
    password is ever written here.
-->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:msxsl="urn:schemas-microsoft-com:xslt">
  <xsl:output method="text" encoding="UTF-8"/>

  <xsl:param name="GenerateTables" select="'true'"/>
  <xsl:param name="GenerateDropTables" select="'false'"/>
  <xsl:param name="GenerateIndexes" select="'true'"/>
  <xsl:param name="GenerateDropIndexes" select="'false'"/>
  <xsl:param name="GenerateDefaultData" select="'true'"/>

  <xsl:variable name="MaxNameBytes" select="63"/>
  <xsl:variable name="upper" select="'ABCDEFGHIJKLMNOPQRSTUVWXYZ'"/>
  <xsl:variable name="lower" select="'abcdefghijklmnopqrstuvwxyz'"/>
  <!-- Printable ASCII from the space on: a character's code is its position + 31. -->
  <xsl:variable name="ascii"> !"#$%&amp;'()*+,-./0123456789:;&lt;=&gt;?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\]^_`abcdefghijklmnopqrstuvwxyz{|}~</xsl:variable>
  <!-- U+00A0 to U+017F: a character's code is its position + 159. -->
  <xsl:variable name="latin">&#xA0;¡¢£¤¥¦§¨©ª«¬&#xAD;®¯°±²³´µ¶·¸¹º»¼½¾¿ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖ×ØÙÚÛÜÝÞßàáâãäåæçèéêëìíîïðñòóôõö÷øùúûüýþÿĀāĂăĄąĆćĈĉĊċČčĎďĐđĒēĔĕĖėĘęĚěĜĝĞğĠġĢģĤĥĦħĨĩĪīĬĭĮįİıĲĳĴĵĶķĸĹĺĻļĽľĿŀŁłŃńŅņŇňŉŊŋŌōŎŏŐőŒœŔŕŖŗŘřŚśŜŝŞşŠšŢţŤťŦŧŨũŪūŬŭŮůŰűŲųŴŵŶŷŸŹźŻżŽžſ</xsl:variable>
  <xsl:variable name="hex" select="'0123456789ABCDEF'"/>

  <!-- One entry per index of the description, in description order: the Index's
       generate-id(), its full name, and for a name too long its hash. -->
  <xsl:variable name="index-entries">
    <xsl:for-each select="/DatabaseDefinition/Tables/Table/Indexes/Index[Column]">
      <xsl:variable name="name" select="concat('IX_', ../../@Name, '_', count(preceding-sibling::Index[Column]) + 1)"/>
      <xsl:variable name="bytes">
        <xsl:call-template name="byte-length">
          <xsl:with-param name="text" select="$name"/>
        </xsl:call-template>
      </xsl:variable>
      <ix id="{generate-id()}" name="{$name}">
        <xsl:if test="$MaxNameBytes != 0 and number($bytes) &gt; $MaxNameBytes">
          <xsl:attribute name="hash">
            <xsl:call-template name="hex8">
              <xsl:with-param name="value">
                <xsl:call-template name="hash">
                  <xsl:with-param name="text" select="$name"/>
                </xsl:call-template>
              </xsl:with-param>
            </xsl:call-template>
          </xsl:attribute>
        </xsl:if>
      </ix>
    </xsl:for-each>
  </xsl:variable>
  <xsl:variable name="indexes" select="msxsl:node-set($index-entries)/ix"/>

  <xsl:template match="/">
    <xsl:variable name="tables" select="/DatabaseDefinition/Tables/Table"/>
    <xsl:if test="$GenerateDropIndexes = 'true'">
      <xsl:for-each select="$tables/Indexes/Index[Column]">
        <xsl:text>DROP INDEX </xsl:text>
        <xsl:call-template name="index-name"/>
        <xsl:text>;&#10;</xsl:text>
      </xsl:for-each>
    </xsl:if>
    <xsl:if test="$GenerateDropTables = 'true'">
      <xsl:for-each select="$tables">
        <xsl:value-of select="concat('DROP TABLE ', @Name, ';&#10;')"/>
      </xsl:for-each>
    </xsl:if>
    <xsl:if test="$GenerateTables = 'true'">
      <xsl:apply-templates select="$tables" mode="create"/>
    </xsl:if>
    <xsl:if test="$GenerateIndexes = 'true'">
      <xsl:for-each select="$tables">
        <xsl:variable name="table" select="@Name"/>
        <xsl:for-each select="Indexes/Index[Column]">
          <xsl:text>CREATE </xsl:text>
          <xsl:if test="@Unique = 'true'">UNIQUE </xsl:if>
          <xsl:text>INDEX </xsl:text>
          <xsl:call-template name="index-name"/>
          <xsl:value-of select="concat(' ON ', $table, ' (')"/>
          <xsl:for-each select="Column">
            <xsl:if test="position() &gt; 1">, </xsl:if>
            <xsl:call-template name="column-name"/>
            <xsl:choose>
              <xsl:when test="@Direction = 'Reverse'"> DESC</xsl:when>
              <xsl:otherwise> ASC</xsl:otherwise>
            </xsl:choose>
          </xsl:for-each>
          <xsl:text>);&#10;</xsl:text>
        </xsl:for-each>
      </xsl:for-each>
    </xsl:if>
  </xsl:template>

  <xsl:template match="Table" mode="create">
    <xsl:value-of select="concat('CREATE TABLE ', @Name, ' (&#10;')"/>
    <xsl:for-each select="Column">
      <xsl:text>  </xsl:text>
      <xsl:call-template name="column-name"/>
      <xsl:text> </xsl:text>
      <xsl:call-template name="column-type"/>
      <xsl:if test="@Default">
        <xsl:text> DEFAULT </xsl:text>
        <xsl:call-template name="default-value"/>
      </xsl:if>
      <xsl:if test="@NotNull = 'true'"> NOT NULL</xsl:if>
      <xsl:if test="position() != last() or ../PrimaryKeys/PrimaryKey">,</xsl:if>
      <xsl:text>&#10;</xsl:text>
    </xsl:for-each>
    <xsl:if test="PrimaryKeys/PrimaryKey">
      <xsl:text>  PRIMARY KEY (</xsl:text>
      <xsl:for-each select="PrimaryKeys/PrimaryKey">
        <xsl:if test="position() &gt; 1">, </xsl:if>
        <xsl:call-template name="column-name"/>
      </xsl:for-each>
      <xsl:text>)&#10;</xsl:text>
    </xsl:if>
    <xsl:text>);&#10;</xsl:text>
  </xsl:template>

  <xsl:template name="column-type">
    <xsl:choose>
      <xsl:when test="@Type = 'Binary'">BYTEA</xsl:when>
      <xsl:when test="@Type = 'Boolean'">BOOLEAN</xsl:when>
      <xsl:when test="@Type = 'Date'">TIMESTAMP(3)</xsl:when>
      <xsl:when test="@Type = 'Integer'">INTEGER</xsl:when>
      <xsl:when test="@Type = 'Long'">BIGINT</xsl:when>
      <xsl:when test="@Size &gt; 0"><xsl:value-of select="concat('VARCHAR(', @Size, ') COLLATE ucs_basic')"/></xsl:when>
      <xsl:otherwise>TEXT COLLATE ucs_basic</xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="default-value">
    <xsl:choose>
      <xsl:when test="@Type = 'Boolean'">
        <xsl:choose>
          <xsl:when test="@Default = 'true' or @Default = '1'">TRUE</xsl:when>
          <xsl:otherwise>FALSE</xsl:otherwise>
        </xsl:choose>
      </xsl:when>
      <xsl:when test="@Type = 'Integer' or @Type = 'Long'">
        <xsl:value-of select="@Default"/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:text>'</xsl:text>
        <xsl:call-template name="doubled-quotes">
          <xsl:with-param name="text" select="@Default"/>
          <xsl:with-param name="quote">'</xsl:with-param>
        </xsl:call-template>
        <xsl:text>'</xsl:text>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- The Name attribute of the context node as a quoted identifier. -->
  <xsl:template name="column-name">
    <xsl:text>"</xsl:text>
    <xsl:call-template name="doubled-quotes">
      <xsl:with-param name="text" select="translate(@Name, $upper, $lower)"/>
      <xsl:with-param name="quote">"</xsl:with-param>
    </xsl:call-template>
    <xsl:text>"</xsl:text>
  </xsl:template>

  <xsl:template name="doubled-quotes">
    <xsl:param name="text"/>
    <xsl:param name="quote"/>
    <xsl:choose>
      <xsl:when test="contains($text, $quote)">
        <xsl:value-of select="concat(substring-before($text, $quote), $quote, $quote)"/>
        <xsl:call-template name="doubled-quotes">
          <xsl:with-param name="text" select="substring-after($text, $quote)"/>
          <xsl:with-param name="quote" select="$quote"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise>
        <xsl:value-of select="$text"/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- IX_<table>_<n> of the context Index, shortened when too long. -->
  <xsl:template name="index-name">
    <xsl:variable name="entry" select="$indexes[@id = generate-id(current())]"/>
    <xsl:choose>
      <xsl:when test="not($entry/@hash)">
        <xsl:value-of select="$entry/@name"/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:variable name="earlier" select="count($entry/preceding-sibling::ix[@hash = $entry/@hash])"/>
        <xsl:variable name="suffix">
          <xsl:if test="$earlier &gt; 0">
            <xsl:value-of select="concat('_', $earlier + 1)"/>
          </xsl:if>
        </xsl:variable>
        <xsl:call-template name="byte-prefix">
          <xsl:with-param name="text" select="$entry/@name"/>
          <xsl:with-param name="room" select="$MaxNameBytes - 9 - string-length($suffix)"/>
        </xsl:call-template>
        <xsl:value-of select="concat('_', $entry/@hash, $suffix)"/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- UTF-8 bytes, counting every character beyond ASCII as three (at most). -->
  <xsl:template name="byte-length">
    <xsl:param name="text"/>
    <xsl:param name="sum" select="0"/>
    <xsl:choose>
      <xsl:when test="$text = ''">
        <xsl:value-of select="$sum"/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:call-template name="byte-length">
          <xsl:with-param name="text" select="substring($text, 2)"/>
          <xsl:with-param name="sum" select="$sum + 1 + 2 * number(not(contains($ascii, substring($text, 1, 1))))"/>
        </xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- The longest start of the text that fits into `room` bytes. -->
  <xsl:template name="byte-prefix">
    <xsl:param name="text"/>
    <xsl:param name="room"/>
    <xsl:if test="$text != ''">
      <xsl:variable name="c" select="substring($text, 1, 1)"/>
      <xsl:variable name="size" select="1 + 2 * number(not(contains($ascii, $c)))"/>
      <xsl:if test="$size &lt;= $room">
        <xsl:value-of select="$c"/>
        <xsl:call-template name="byte-prefix">
          <xsl:with-param name="text" select="substring($text, 2)"/>
          <xsl:with-param name="room" select="$room - $size"/>
        </xsl:call-template>
      </xsl:if>
    </xsl:if>
  </xsl:template>

  <!-- h = (h * 65599 + code) mod 4294967291 over the characters, from 5381, with
       the code of ASCII and of U+00A0 to U+017F, and 65533 for any other
       character. Every code is below the factor, so that two neighbouring
       characters do not trade off against each other as they do with a small
       factor; the products stay below 2^53, exact in XPath's numbers. -->
  <xsl:template name="hash">
    <xsl:param name="text"/>
    <xsl:param name="h" select="5381"/>
    <xsl:choose>
      <xsl:when test="$text = ''">
        <xsl:value-of select="$h"/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:variable name="c" select="substring($text, 1, 1)"/>
        <xsl:variable name="code">
          <xsl:choose>
            <xsl:when test="contains($ascii, $c)">
              <xsl:value-of select="string-length(substring-before($ascii, $c)) + 32"/>
            </xsl:when>
            <xsl:when test="contains($latin, $c)">
              <xsl:value-of select="string-length(substring-before($latin, $c)) + 160"/>
            </xsl:when>
            <xsl:otherwise>65533</xsl:otherwise>
          </xsl:choose>
        </xsl:variable>
        <xsl:call-template name="hash">
          <xsl:with-param name="text" select="substring($text, 2)"/>
          <xsl:with-param name="h" select="($h * 65599 + number($code)) mod 4294967291"/>
        </xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="hex8">
    <xsl:param name="value"/>
    <xsl:param name="digits" select="8"/>
    <xsl:if test="$digits &gt; 0">
      <xsl:call-template name="hex8">
        <xsl:with-param name="value" select="floor($value div 16)"/>
        <xsl:with-param name="digits" select="$digits - 1"/>
      </xsl:call-template>
      <xsl:value-of select="substring($hex, ($value mod 16) + 1, 1)"/>
    </xsl:if>
  </xsl:template>
</xsl:stylesheet>
