<?php
/* Connecting, selecting database */
$db_link = pg_connect("host=db.example.com port=5432 dbname=orders user=shop password=s3cret")
   or die("Could not connect");

/* Performing SQL query */
$query = "SELECT * FROM orders";

/* Closing connection */
pg_close($db_link);
