var s = "<?php echo $v; ?>";
// a<<?php ?> b
/* c <?php ?> d */
</script>
